// The picture marks a polygon's problems as the summary counts them (ProblemsOf): one frame per
// loop at fault, one code per problem in its data-codes, a ring at each fault's point.

#include <algorithm>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "analysis/Analysis.h"
#include "views/MessageText.h"
#include "views/SvgPicture.h"

namespace tamo::tool {
namespace {

// A problem frame as the picture writes it: its id, its class, its codes, and the centres of
// its rings in px.
struct Frame {
    std::string id;
    std::string cls;
    std::string codes;
    // In the order the circles stand inside the frame, since the test later compares them by
    // index.
    std::vector<std::pair<double, double>> rings;
};

// Cuts out the text from the problems group up to the legend group, which must follow it directly,
// then matches each frame there and searches the frame's own body for circles. Circles drawn
// elsewhere in the picture are therefore not taken for rings.
std::vector<Frame> FramesOf(const std::string& svg) {
    const std::size_t start = svg.find("<g id=\"problems\">");
    const std::size_t end = svg.find("</g>\n<g id=\"legend\"");
    EXPECT_NE(start, std::string::npos);
    const std::string problems = svg.substr(start, end - start);
    // The data-codes part is optional; a frame without it gives an empty codes string. The body
    // match is lazy and a dot does not match a newline, so a frame has to be written on one line
    // and ends at its first closing tag followed by a newline.
    const std::regex frameRe(
        "<g class=\"([a-z]+)\" id=\"([^\"]+)\"(?: data-codes=\"([^\"]*)\")?>(.*?)</g>\n");
    const std::regex ringRe("<circle cx=\"([-0-9.]+)\" cy=\"([-0-9.]+)\"");
    std::vector<Frame> frames;
    for (auto it = std::sregex_iterator(problems.begin(), problems.end(), frameRe);
         it != std::sregex_iterator(); ++it) {
        // The class comes before the id in the markup, so groups 2 and 1 are swapped here to fit
        // the field order.
        Frame frame{(*it)[2], (*it)[1], (*it)[3], {}};
        const std::string inside = (*it)[4];
        for (auto ring = std::sregex_iterator(inside.begin(), inside.end(), ringRe);
             ring != std::sregex_iterator(); ++ring) {
            frame.rings.emplace_back(std::stod((*ring)[1]), std::stod((*ring)[2]));
        }
        frames.push_back(frame);
    }
    return frames;
}

// Takes the first place in the whole text where the name is followed by a quoted number. The name
// goes into the pattern unescaped, so it must hold no regex metacharacters.
double RootNumber(const std::string& svg, const std::string& name) {
    std::smatch match;
    EXPECT_TRUE(std::regex_search(svg, match, std::regex(name + "=\"([-0-9.e]+)\"")));
    return std::stod(match[1]);
}

const PlanLoop kSquare{true, {{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}}};

TEST(SvgProblemMarksTest, OneFramePerLoopAtFaultWithACodePerProblem) {
    // What the test adds to the report by hand after the analysis, so that these marks do not
    // depend on a polygon that provokes them.
    enum class Extra { kNone, kPolygonWarning, kSecondWarning, kRemoved };
    struct Case {
        const char* what;
        PlanPolygon polygon;
        Extra extra;
        // The frames, in order: "id class codes".
        std::vector<std::string> frames;
    };
    // The bow-tie's diagonals cross at (500, 500). In the slab, loop 1 starts at x = 5000, beyond
    // the outline's 4000, while loops 2 and 3 share the square from 1000 to 1500; that overlap is
    // expected on the later loop only.
    const Case cases[] = {
        {"a bow-tie: its crossing, ringed",
         {"bow", {{true, {{0, 0}, {1000, 1000}, {1000, 0}, {0, 1000}}}}},
         Extra::kNone,
         {"p0-l0-problems problem self-intersection"}},
        {"a refused closing is its warning, once",
         {"shim", {{false, {{0, 0}, {3000, 0}, {3000, 0.5}, {200, 0.5}}}}},
         Extra::kNone,
         {"p0-l0-problems problem narrow-closing"}},
        {"a hole outside and two holes overlapping: a frame for each hole at fault",
         {"slab",
          {{true, {{0, 0}, {4000, 0}, {4000, 4000}, {0, 4000}}},
           {true, {{5000, 0}, {5000, 1000}, {6000, 1000}, {6000, 0}}},
           {true, {{500, 500}, {500, 1500}, {1500, 1500}, {1500, 500}}},
           {true, {{1000, 1000}, {1000, 2000}, {2000, 2000}, {2000, 1000}}}}},
         Extra::kNone,
         {"p0-l1-problems problem hole-outside", "p0-l3-problems problem holes-overlap"}},
        {"two warnings on one loop: one frame, two codes",
         {"shim", {{false, {{0, 0}, {3000, 0}, {3000, 0.5}, {200, 0.5}}}}},
         Extra::kSecondWarning,
         {"p0-l0-problems problem narrow-closing library-warning"}},
        {"a warning about the whole polygon: around the polygon",
         {"slab", {kSquare}},
         Extra::kPolygonWarning,
         {"p0-problems problem library-warning"}},
        {"a removed loop: a frame of its own kind, no codes",
         {"slab", {kSquare}},
         Extra::kRemoved,
         {"p0-l0-removed removed "}},
        {"nothing at fault: no frame", {"slab", {kSquare}}, Extra::kNone, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PolygonReport report = Analyse(c.polygon, "plan.json", 0);
        if (c.extra == Extra::kPolygonWarning) {
            // Loop index -1 ties the warning to no single loop, hence the expected id p0-problems
            // without a loop part.
            report.warnings.push_back({-1, "Check", "about the polygon", "about the polygon"});
        } else if (c.extra == Extra::kSecondWarning) {
            report.warnings.push_back({0, "Check", "about the loop", "about the loop"});
        } else if (c.extra == Extra::kRemoved) {
            report.removedByRegularising.push_back(0);
        }
        SvgPicture picture;
        picture.Add(c.polygon, report);
        const std::string svg = picture.Render();
        const std::vector<Frame> frames = FramesOf(svg);
        std::vector<std::string> seen;
        std::size_t codes = 0;
        for (const Frame& frame : frames) {
            seen.push_back(frame.id + " " + frame.cls + " " + frame.codes);
            // Codes are separated by single spaces, so "narrow-closing library-warning" has one
            // space and counts as two. Removed frames must be left out: their empty string would
            // count as one.
            if (frame.cls == "problem") {
                codes += static_cast<std::size_t>(
                    std::count(frame.codes.begin(), frame.codes.end(), ' ') + 1);
            }
        }
        EXPECT_EQ(seen, c.frames);
        // As many codes as the summary counts problems.
        EXPECT_EQ(codes, ProblemCount(report));

        // A ring at each fault's point, where the model point is drawn.
        const double margin = RootNumber(svg, "data-margin");
        const double minX = RootNumber(svg, "data-min-x");
        const double maxY = RootNumber(svg, "data-max-y");
        const double scale = RootNumber(svg, "data-scale");
        std::vector<std::pair<double, double>> expected;
        // Only problems that carry a point get a ring. The warnings pushed above go into another
        // list and add nothing here.
        for (const Problem& problem : report.problems) {
            if (problem.point) {
                // Model y grows upwards and picture y downwards, so y is measured from the top: a
                // point at maxY lands on the margin, and at a scale of 0.1 one 200 lower lands 20
                // px further down.
                expected.emplace_back(margin + (problem.point->GetX() - minX) * scale,
                                      margin + (maxY - problem.point->GetY()) * scale);
            }
        }
        std::vector<std::pair<double, double>> rings;
        for (const Frame& frame : frames) {
            rings.insert(rings.end(), frame.rings.begin(), frame.rings.end());
        }
        // Fatal, because the loop below indexes both lists by the same i.
        ASSERT_EQ(rings.size(), expected.size());
        // Pairs by position, so rings must be drawn in the order of the report's problems. The
        // tolerance is half of the last written digit, the most that rounding can shift a value.
        for (std::size_t i = 0; i < rings.size(); ++i) {
            // Picture coordinates are written to three decimals.
            EXPECT_NEAR(rings[i].first, expected[i].first, 0.0005);
            EXPECT_NEAR(rings[i].second, expected[i].second, 0.0005);
        }
    }
}

}  // namespace
}  // namespace tamo::tool
