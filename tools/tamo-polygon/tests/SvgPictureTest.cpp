#include "SvgPicture.h"

#include <map>
#include <regex>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tamo::tool {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

using Attributes = std::map<std::string, std::string>;

// The attributes of the first element whose start tag matches `pattern`, read with a regular
// expression: the picture is the tool's own, one element per line.
Attributes ElementWhere(const std::string& svg, const std::string& pattern) {
    std::smatch tag;
    if (!std::regex_search(svg, tag, std::regex("<[a-z]+ [^>]*" + pattern + "[^>]*>"))) {
        return {};
    }
    Attributes attributes;
    const std::string text = tag.str();
    const std::regex attribute("([a-z0-9-]+)=\"([^\"]*)\"");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), attribute);
         it != std::sregex_iterator(); ++it) {
        attributes[(*it)[1]] = (*it)[2];
    }
    return attributes;
}

Attributes Element(const std::string& svg, const std::string& id) {
    return ElementWhere(svg, "id=\"" + id + "\"");
}

double Number(const Attributes& attributes, const std::string& name) {
    const auto it = attributes.find(name);
    if (it == attributes.end()) {
        ADD_FAILURE() << "no attribute " << name;
        return std::nan("");
    }
    return std::stod(it->second);
}

// Maps picture coordinates back to the model with the numbers the root element carries.
struct Mapping {
    double margin, minX, maxY, scale;

    explicit Mapping(const std::string& svg) {
        const Attributes root = ElementWhere(svg, "xmlns=");
        margin = Number(root, "data-margin");
        minX = Number(root, "data-min-x");
        maxY = Number(root, "data-max-y");
        scale = Number(root, "data-scale");
    }
    double ModelX(double x) const { return minX + (x - margin) / scale; }
    double ModelY(double y) const { return maxY - (y - margin) / scale; }
    // The picture's coordinates have three decimals.
    double Tolerance() const { return 0.001 / scale; }
};

class SvgPictureTest : public ::testing::Test {
protected:
    void Add(const PlanPolygon& polygon) {
        m_reports.push_back(Analyse(polygon, "plan.json", static_cast<int>(m_reports.size())));
        m_picture.Add(polygon, m_reports.back());
    }

    std::vector<PolygonReport> m_reports;
    SvgPicture m_picture;
};

TEST_F(SvgPictureTest, MarksStandWhereTheAnswersSay) {
    // A slab with a clockwise opening and an arc edge, an open chain and a refused narrow one.
    Add({"slab",
         {{true, {{0, 0}, {8000, 0}, {8000, 6000, 0.25}, {0, 6000}}},
          {true, {{5000, 2000}, {5000, 3200}, {6500, 3200}, {6500, 2000}}}}});
    Add({"edge", {{false, {{9000, 0}, {12000, 0}, {12000, 2000}}}}});
    Add({"shim", {{false, {{0, -1000}, {3000, -1000}, {3000, -999.5}, {200, -999.5}}}}});
    const std::string svg = m_picture.Render();
    const Mapping map(svg);

    for (std::size_t p = 0; p < m_reports.size(); ++p) {
        for (const LoopReport& loop : m_reports[p].loops) {
            const std::string id = "p" + std::to_string(p) + "-l" + std::to_string(loop.index);
            SCOPED_TRACE(id);
            const Attributes box = Element(svg, id + "-box");
            EXPECT_NEAR(map.ModelX(Number(box, "x")), loop.box->min.GetX(), map.Tolerance());
            EXPECT_NEAR(map.ModelY(Number(box, "y")), loop.box->max.GetY(), map.Tolerance());
            EXPECT_NEAR(Number(box, "width") / map.scale,
                        loop.box->max.GetX() - loop.box->min.GetX(), map.Tolerance());
            EXPECT_EQ(Number(box, "data-max-y"), loop.box->max.GetY());

            const Attributes centroid = Element(svg, id + "-centroid");
            ASSERT_EQ(centroid.empty(), !loop.centroid.has_value());
            if (loop.centroid) {
                EXPECT_NEAR(map.ModelX(Number(centroid, "cx")), loop.centroid->GetX(),
                            map.Tolerance());
                EXPECT_NEAR(map.ModelY(Number(centroid, "cy")), loop.centroid->GetY(),
                            map.Tolerance());
                EXPECT_EQ(Number(centroid, "data-x"), loop.centroid->GetX());
                EXPECT_EQ(Number(centroid, "data-y"), loop.centroid->GetY());
            }

            const Attributes closing = Element(svg, id + "-closing");
            const bool hasSegment = loop.closing && loop.closing->segment;
            ASSERT_EQ(closing.empty(), !hasSegment);
            if (hasSegment) {
                EXPECT_EQ(closing.at("class"), "closing-segment");
                EXPECT_NEAR(map.ModelX(Number(closing, "x1")), loop.closing->segment->start.GetX(),
                            map.Tolerance());
                EXPECT_NEAR(map.ModelY(Number(closing, "y1")), loop.closing->segment->start.GetY(),
                            map.Tolerance());
                EXPECT_NEAR(map.ModelY(Number(closing, "y2")), loop.closing->segment->end.GetY(),
                            map.Tolerance());
            }

            const bool refused = loop.closing && !loop.closing->accepted;
            EXPECT_EQ(Element(svg, id + "-narrow").empty(), !refused);
            EXPECT_EQ(Element(svg, id).at("class").find("refused") != std::string::npos, refused);
            EXPECT_THAT(Element(svg, id).at("class"),
                        HasSubstr(loop.anticlockwise ? "loop anticlockwise" : "loop clockwise"));
        }
    }
    EXPECT_TRUE(m_reports[2].loops[0].closing.has_value() &&
                !m_reports[2].loops[0].closing->accepted);
}

TEST_F(SvgPictureTest, TheLongEdgeArrowLeavesTheCentroidAlongTheDirection) {
    Add({"slab", {{true, {{0, 0}, {8000, 0}, {8000, 6000, 0.25}, {0, 6000}}}}});
    Add({"wall", {{true, {{0, -2000}, {250, -2000}, {250, 4000}, {0, 4000}}}}});
    const std::string svg = m_picture.Render();

    // The slab's longest edge is its arc, run westwards; the wall's is its east side, northwards.
    ASSERT_EQ(m_reports[0].loops[0].longEdgeDirection->GetX(), -1.0);
    ASSERT_EQ(m_reports[1].loops[0].longEdgeDirection->GetY(), 1.0);
    const std::regex arrow(
        "id=\"(p[01])-l0-long-edge\" data-dx=\"([^\"]+)\" data-dy=\"([^\"]+)\">"
        "<line x1=\"([^\"]+)\" y1=\"([^\"]+)\" x2=\"([^\"]+)\" y2=\"([^\"]+)\"");
    int arrows = 0;
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), arrow);
         it != std::sregex_iterator(); ++it, ++arrows) {
        const std::smatch& m = *it;
        const int p = m[1] == "p0" ? 0 : 1;
        const Vector2d direction = *m_reports[p].loops[0].longEdgeDirection;
        EXPECT_EQ(std::stod(m[2]), direction.GetX());
        EXPECT_EQ(std::stod(m[3]), direction.GetY());
        const Attributes centroid = Element(svg, m.str(1) + "-l0-centroid");
        EXPECT_EQ(m[4], centroid.at("cx"));
        EXPECT_EQ(m[5], centroid.at("cy"));
        // Forty pixels along the direction, y flipped.
        EXPECT_NEAR(std::stod(m[6]) - std::stod(m[4]), 40 * direction.GetX(), 1e-2);
        EXPECT_NEAR(std::stod(m[7]) - std::stod(m[5]), -40 * direction.GetY(), 1e-2);
    }
    EXPECT_EQ(arrows, 2);
}

TEST_F(SvgPictureTest, ArcsAndOrientationMarksRunTheLoopsWay) {
    // The anticlockwise half disc below (0,0) -> (200,0), then back along the chord.
    Add({"half disc", {{true, {{0, 0, 1}, {200, 0}}}}});
    const std::string svg = m_picture.Render();
    const Mapping map(svg);

    std::smatch arc;
    const std::string d = Element(svg, "p0-l0").at("d");
    ASSERT_TRUE(std::regex_search(d, arc, std::regex(" A([0-9.]+),([0-9.]+) 0 ([01]),([01]) ")))
        << d;
    EXPECT_NEAR(std::stod(arc[1]), 100 * map.scale, 1e-3);
    EXPECT_EQ(arc[3], "0");  // not more than half a circle
    EXPECT_EQ(arc[4], "0");  // anticlockwise on screen is SVG's negative sweep

    // The arc's mark sits at its lowest point and points east; the chord's points west.
    const std::regex mark("class=\"orientation-mark\" points=\"([-0-9.]+),([-0-9.]+) ");
    std::vector<std::pair<double, double>> tips;
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), mark); it != std::sregex_iterator();
         ++it) {
        tips.emplace_back(map.ModelX(std::stod((*it)[1])), map.ModelY(std::stod((*it)[2])));
    }
    ASSERT_EQ(tips.size(), 2u);
    EXPECT_GT(tips[0].first, 100);
    EXPECT_NEAR(tips[0].second, -100, 1);
    EXPECT_LT(tips[1].first, 100);
    EXPECT_NEAR(tips[1].second, 0, 1);
}

TEST_F(SvgPictureTest, NamesAreEscapedAndTheLegendExplainsEveryMark) {
    Add({"<a & \"b\">", {{true, {{0, 0}, {10, 0}, {10, 10}}}}});
    const std::string svg = m_picture.Render();

    EXPECT_THAT(svg, Not(HasSubstr("<a &")));
    EXPECT_THAT(svg, HasSubstr("&lt;a &amp; &quot;b&quot;&gt;"));
    for (const char* label :
         {"anticlockwise loop", "clockwise loop (hole)", "direction of travel", "bounding box",
          "centroid", "long-edge direction", "closing segment", "refused: too narrow"}) {
        EXPECT_THAT(svg, HasSubstr(std::string(">") + label + "</text>"));
    }
}

TEST_F(SvgPictureTest, AnEmptyPictureIsStillAPicture) {
    const std::string svg = m_picture.Render();
    EXPECT_THAT(svg, HasSubstr("<svg xmlns=\"http://www.w3.org/2000/svg\""));
    EXPECT_THAT(svg, HasSubstr("id=\"legend\""));
    EXPECT_THAT(svg, HasSubstr("</svg>\n"));
}

}  // namespace
}  // namespace tamo::tool
