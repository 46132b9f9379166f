#include "views/SvgPicture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <regex>
#include <stdexcept>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "text/Text.h"

#ifdef TAMO_HAVE_LIBXML2
#include <libxml/parser.h>
#include <libxml/tree.h>
#endif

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

// What an XML parser makes of a picture: whether it is well-formed, and the attributes and the
// text of its elements by id (the text of an element without one under its class).
struct ParsedXml {
    bool wellFormed = false;
    std::string error;
    std::map<std::string, Attributes> attributes;
    std::map<std::string, std::string> text;
};

#ifdef TAMO_HAVE_LIBXML2
void CollectXmlError(void* context, const char* format, ...) {
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    *static_cast<std::string*>(context) += buffer;
}

ParsedXml ParseXml(const std::string& xml) {
    ParsedXml parsed;
    xmlSetGenericErrorFunc(&parsed.error, CollectXmlError);
    const std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)> doc(
        xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "picture.svg", nullptr,
                      XML_PARSE_NONET),
        xmlFreeDoc);
    xmlSetGenericErrorFunc(nullptr, nullptr);
    parsed.wellFormed = doc != nullptr && parsed.error.empty();
    if (!doc) {
        return parsed;
    }
    const auto property = [](xmlNodePtr node, const char* name) {
        xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
        std::string text = value ? reinterpret_cast<const char*>(value) : "";
        xmlFree(value);
        return text;
    };
    // Iteratively, through the whole tree.
    std::vector<xmlNodePtr> pending{xmlDocGetRootElement(doc.get())};
    while (!pending.empty()) {
        xmlNodePtr node = pending.back();
        pending.pop_back();
        if (node == nullptr || node->type != XML_ELEMENT_NODE) {
            continue;
        }
        std::string key = property(node, "id");
        if (key.empty()) {
            key = property(node, "class");
        }
        Attributes& attributes = parsed.attributes[key];
        for (xmlAttrPtr a = node->properties; a != nullptr; a = a->next) {
            attributes[reinterpret_cast<const char*>(a->name)] =
                property(node, reinterpret_cast<const char*>(a->name));
        }
        xmlChar* content = xmlNodeGetContent(node);
        parsed.text[key] = content ? reinterpret_cast<const char*>(content) : "";
        xmlFree(content);
        for (xmlNodePtr child = node->children; child != nullptr; child = child->next) {
            pending.push_back(child);
        }
    }
    return parsed;
}
#endif

// UTF-8 of a code point, surrogates included (as the invalid sequences they make).
std::string Utf8(unsigned int code) {
    std::string out;
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
    return out;
}

// XML 1.0's Char production.
bool IsXmlChar(unsigned int code) {
    return code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
           (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
}

const std::string kReplacement = "\xEF\xBF\xBD";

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
            // The box is drawn kBoxOffset px outside the loop's box.
            const Attributes box = Element(svg, id + "-box");
            EXPECT_NEAR(map.ModelX(Number(box, "x") + kBoxOffset), loop.box->min.GetX(),
                        map.Tolerance());
            EXPECT_NEAR(map.ModelY(Number(box, "y") + kBoxOffset), loop.box->max.GetY(),
                        map.Tolerance());
            EXPECT_NEAR((Number(box, "width") - 2 * kBoxOffset) / map.scale,
                        loop.box->max.GetX() - loop.box->min.GetX(), map.Tolerance());
            EXPECT_NEAR((Number(box, "height") - 2 * kBoxOffset) / map.scale,
                        loop.box->max.GetY() - loop.box->min.GetY(), map.Tolerance());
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

            // One frame for the loop's problems, where it has any: a refused closing is one of
            // them (the library warns of it).
            const bool refused = loop.closing && !loop.closing->accepted;
            const PolygonReport& report = m_reports[p];
            const bool problems =
                std::any_of(report.warnings.begin(), report.warnings.end(),
                            [&](const WarningRecord& w) { return w.loop == loop.index; }) ||
                std::any_of(report.problems.begin(), report.problems.end(),
                            [&](const Problem& f) { return f.loop == loop.index; });
            EXPECT_EQ(Element(svg, id + "-problems").empty(), !problems);
            EXPECT_TRUE(problems || !refused);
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

TEST_F(SvgPictureTest, NamesAreEscaped) {
    Add({"<a & \"b\">", {{true, {{0, 0}, {10, 0}, {10, 10}}}}});
    const std::string svg = m_picture.Render();

    EXPECT_THAT(svg, Not(HasSubstr("<a &")));
    EXPECT_THAT(svg, HasSubstr("&lt;a &amp; &quot;b&quot;&gt;"));
}

// The legend's entries, in the order it gives them.
std::vector<std::string> LegendOf(const std::string& svg) {
    std::vector<std::string> entries;
    const std::regex entry(
        "<g class=\"legend-entry\"[^>]*>.*?<text x=\"38\" y=\"11\">([^<]*)</text>");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), entry);
         it != std::sregex_iterator(); ++it) {
        entries.push_back((*it)[1]);
    }
    return entries;
}

// The legend says only what is true for the picture: a loop is a hole only inside a loop of its
// polygon that runs the other way, whichever way that is.
TEST(SvgLegendTest, SaysOnlyWhatThePictureHolds) {
    const PlanLoop outline{true, {{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}}};
    const PlanLoop inner{true, {{200, 200}, {200, 400}, {400, 400}, {400, 200}}};  // clockwise
    const auto reversed = [](PlanLoop loop) {
        std::reverse(loop.vertices.begin(), loop.vertices.end());
        return loop;
    };
    const PlanLoop apart{true, {{2000, 0}, {2000, 500}, {2500, 500}, {2500, 0}}};  // clockwise
    const std::string hole = "hole (inside, runs the other way)";
    struct Case {
        const char* what;
        std::vector<PlanPolygon> polygons;
        std::vector<std::string> entries;
    };
    const std::vector<std::string> marks = {"direction of travel", "bounding box", "centroid",
                                            "long-edge direction"};
    const auto with = [&](std::vector<std::string> loops) {
        loops.insert(loops.end(), marks.begin(), marks.end());
        return loops;
    };
    const Case cases[] = {
        {"one anticlockwise loop", {{"a", {outline}}}, with({"anticlockwise loop"})},
        {"an opening running the other way",
         {{"a", {outline, inner}}},
         with({"anticlockwise loop", "clockwise loop", hole})},
        {"clockwise outline, anticlockwise opening",
         {{"a", {reversed(outline), reversed(inner)}}},
         with({"anticlockwise loop", "clockwise loop", hole})},
        // Its hole outside the outline is a problem the picture marks.
        {"a clockwise loop beside, not inside",
         {{"a", {outline, apart}}},
         [&] {
             std::vector<std::string> entries = with({"anticlockwise loop", "clockwise loop"});
             entries.push_back("problems, by code");
             return entries;
         }()},
        {"an opening inside another polygon's outline",
         {{"a", {outline}}, {"b", {inner}}},
         with({"anticlockwise loop", "clockwise loop"})},
        {"an opening running the same way",
         {{"a", {outline, reversed(inner)}}},
         with({"anticlockwise loop"})},
        {"a refused open chain",
         {{"shim", {{false, {{0, -1000}, {3000, -1000}, {3000, -999.5}, {200, -999.5}}}}}},
         {"anticlockwise loop", "direction of travel", "bounding box", "long-edge direction",
          "closing segment", "closing refused", "problems, by code"}},
    };
    for (const Case& c : cases) {
        SvgPicture picture;
        for (const PlanPolygon& polygon : c.polygons) {
            picture.Add(polygon, Analyse(polygon, "plan.json", 0));
        }
        const std::string svg = picture.Render();
#ifdef TAMO_HAVE_LIBXML2
        const ParsedXml parsed = ParseXml(svg);
        EXPECT_TRUE(parsed.wellFormed) << c.what << ": " << parsed.error;
#endif
        std::vector<std::string> expected = c.entries;
        EXPECT_EQ(LegendOf(svg), expected) << c.what;
        EXPECT_EQ(
            svg.find(" hole\"") != std::string::npos || svg.find(" hole ") != std::string::npos,
            std::find(expected.begin(), expected.end(), hole) != expected.end())
            << c.what;
    }
}

// What is marked is what is asked for (or, unasked, all up to a few hundred loops and closings
// and labels beyond); problems are marked whatever is asked, after everything else.
TEST(SvgMarksTest, MarksAsAskedAndProblemsAlways) {
    const PlanPolygon slab{"slab", {{true, {{0, 0}, {8000, 0}, {8000, 6000}, {0, 6000}}}}};
    const PlanPolygon shim{"shim",
                           {{false, {{0, -1000}, {3000, -1000}, {3000, -999.5}, {200, -999.5}}}}};
    const auto draw = [&](std::optional<MarkSet> marks, int copies) {
        SvgPicture picture(marks);
        for (int i = 0; i < copies; ++i) {
            picture.Add(slab, Analyse(slab, "plan.json", i));
        }
        picture.Add(shim, Analyse(shim, "plan.json", copies));
        return picture.Render();
    };
    const auto count = [](const std::string& svg, const std::string& what) {
        std::size_t n = 0;
        for (std::size_t at = svg.find(what); at != std::string::npos;
             at = svg.find(what, at + 1)) {
            ++n;
        }
        return n;
    };
    struct Case {
        const char* what;
        std::optional<MarkSet> marks;
        int copies;
        std::vector<const char*> drawn;
        std::vector<const char*> left;
    };
    const char* const all[] = {"class=\"box\"",       "class=\"centroid\"",
                               "class=\"long-edge\"", "class=\"closing-segment\"",
                               "class=\"label\"",     "class=\"orientation-mark\""};
    const Case cases[] = {
        {"unasked, a few loops",
         std::nullopt,
         2,
         {all[0], all[1], all[2], all[3], all[4], all[5]},
         {}},
        {"unasked, beyond the bound",
         std::nullopt,
         static_cast<int>(kAllMarksUpToLoops),
         {all[3], all[4]},
         {all[0], all[1], all[2], all[5]}},
        {"centroids only",
         ParseMarks("centroid"),
         2,
         {all[1]},
         {all[0], all[2], all[3], all[4], all[5]}},
        {"nothing but the loops",
         MarkSet{},
         2,
         {},
         {all[0], all[1], all[2], all[3], all[4], all[5]}},
        {"all, beyond the bound",
         ParseMarks("all"),
         static_cast<int>(kAllMarksUpToLoops),
         {all[0], all[1], all[2], all[3], all[4], all[5]},
         {}},
    };
    for (const Case& c : cases) {
        const std::string svg = draw(c.marks, c.copies);
#ifdef TAMO_HAVE_LIBXML2
        const ParsedXml parsed = ParseXml(svg);
        EXPECT_TRUE(parsed.wellFormed) << c.what << ": " << parsed.error;
#endif
        for (const char* mark : c.drawn) {
            EXPECT_GT(count(svg, mark), 0u) << c.what << ": " << mark;
        }
        for (const char* mark : c.left) {
            EXPECT_EQ(count(svg, mark), 0u) << c.what << ": " << mark;
        }
        // The refused closing is marked in every picture, after the last polygon.
        const std::size_t problem =
            svg.find("id=\"p" + std::to_string(c.copies) + "-l0-problems\"");
        EXPECT_NE(problem, std::string::npos) << c.what;
        EXPECT_GT(problem, svg.rfind("<g class=\"polygon\"")) << c.what;
        // Strokes scale with the picture, as librsvg draws them too: no renderer is asked to
        // keep them.
        EXPECT_THAT(svg, Not(HasSubstr("vector-effect"))) << c.what;
    }
    EXPECT_EQ(ParseMarks("box,arrows").box, true);
    EXPECT_EQ(ParseMarks("box,arrows").centroid, false);
    EXPECT_THROW(ParseMarks("box,dots"), std::invalid_argument);
    EXPECT_THROW(ParseMarks("box,"), std::invalid_argument);
}

// Labels go where they cover no other label: of a row of small polygons side by side, only some
// are named, and no two names share a pixel.
TEST(SvgMarksTest, LabelsNeverOverlap) {
    SvgPicture picture;
    for (int i = 0; i < 40; ++i) {
        const double x = i * 300.0;
        const PlanPolygon lot{"lot number " + std::to_string(i),
                              {{true, {{x, 0}, {x + 250, 0}, {x + 250, 250}, {x, 250}}}}};
        picture.Add(lot, Analyse(lot, "plan.json", i));
    }
    const std::string svg = picture.Render();
    const std::regex label("<text class=\"label\" x=\"([-0-9.]+)\" y=\"([-0-9.]+)\"[^>]*>([^<]*)<");
    std::vector<std::array<double, 4>> boxes;
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), label);
         it != std::sregex_iterator(); ++it) {
        const double x = std::stod((*it)[1]);
        const double y = std::stod((*it)[2]);
        // 13 px sans-serif: no glyph is wider than the font size.
        boxes.push_back(
            {x, y - 13, x + 13.0 * 0.6 * static_cast<double>((*it)[3].length()), y + 3});
    }
    EXPECT_GT(boxes.size(), 1u);
    EXPECT_LT(boxes.size(), 40u);
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            const bool overlap = boxes[i][0] < boxes[j][2] && boxes[j][0] < boxes[i][2] &&
                                 boxes[i][1] < boxes[j][3] && boxes[j][1] < boxes[i][3];
            EXPECT_FALSE(overlap) << i << " and " << j;
        }
    }
}

// A bounding box never lies on an outline: every vertex of each loop's path (the ends of its
// lines and arcs) is at least kBoxOffset px inside the loop's box as drawn, and a loop that
// reaches its box (a rectangle, an opening, a triangle) is exactly that far inside it.
TEST(SvgMarksTest, BoxesLieOutsideEveryOutline) {
    const PlanLoop square{true, {{0, 0}, {4000, 0}, {4000, 3000}, {0, 3000}}};
    const PlanLoop opening{true, {{1000, 1000}, {1000, 2000}, {2500, 2000}, {2500, 1000}}};
    const PlanLoop triangle{true, {{5000, 0}, {7000, 0}, {5000, 2500}}};
    const PlanLoop arched{true, {{0, 4000}, {4000, 4000}, {4000, 6000, 0.25}, {0, 6000}}};
    const PlanPolygon polygons[] = {{"rectangle", {square}},
                                    {"with an opening", {square, opening}},
                                    {"triangle", {triangle}},
                                    {"arched", {arched}}};
    const std::regex end("(?:M|L|A[^ ]+ [^ ]+ [^ ]+ )([-0-9.]+),([-0-9.]+)");
    for (const PlanPolygon& polygon : polygons) {
        SCOPED_TRACE(polygon.name);
        SvgPicture picture;
        const PolygonReport report = Analyse(polygon, "plan.json", 0);
        picture.Add(polygon, report);
        const std::string svg = picture.Render();
        for (const LoopReport& loop : report.loops) {
            const std::string id = "p0-l" + std::to_string(loop.index);
            const Attributes box = Element(svg, id + "-box");
            const double x0 = Number(box, "x");
            const double y0 = Number(box, "y");
            const double x1 = x0 + Number(box, "width");
            const double y1 = y0 + Number(box, "height");
            double nearest = HUGE_VAL;
            const std::string d = Element(svg, id).at("d");
            for (auto it = std::sregex_iterator(d.begin(), d.end(), end);
                 it != std::sregex_iterator(); ++it) {
                const double x = std::stod((*it)[1]);
                const double y = std::stod((*it)[2]);
                nearest = std::min({nearest, x - x0, x1 - x, y - y0, y1 - y});
            }
            EXPECT_NEAR(nearest, kBoxOffset, 0.002) << d;
        }
    }
}

// A rectangle of the picture in px, and whether two meet.
struct Area {
    double x0, y0, x1, y1;
    bool Meets(const Area& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
};

// No name meets a problem frame's side (a 2 px stroke) or its words, its own or another
// polygon's: a polygon's own frames put its name above them, and a name that would meet another
// polygon's frame is left out. The text is measured at 0.6 of its size a character, as wide as
// the sans-serif glyphs get.
TEST(SvgMarksTest, LabelsStayClearOfProblemFrames) {
    const PlanPolygon slab{"slab", {{true, {{0, 0}, {8000, 0}, {8000, 6000}, {0, 6000}}}}};
    const PlanPolygon shim{"shim strip",
                           {{false, {{0, -1000}, {3000, -1000}, {3000, -999.5}, {200, -999.5}}}}};
    const PlanPolygon shimAbove{
        "shim strip", {{false, {{0, 6050}, {3000, 6050}, {3000, 6050.5}, {200, 6050.5}}}}};
    enum class Fault { kNone, kPolygonWarning, kRemoved };
    struct Case {
        const char* what;
        std::vector<std::pair<PlanPolygon, Fault>> polygons;
        std::vector<std::string> named;
    };
    const Case cases[] = {
        {"refused, with its warning", {{shim, Fault::kNone}}, {"shim strip"}},
        {"a warning about the whole polygon", {{slab, Fault::kPolygonWarning}}, {"slab"}},
        {"a loop removed by regularising", {{slab, Fault::kRemoved}}, {"slab"}},
        {"a neighbour's frames where the name would go",
         {{slab, Fault::kNone}, {shimAbove, Fault::kNone}},
         {"shim strip"}},
    };
    const std::regex frameRe(
        "<g class=\"(?:problem|removed)\" id=\"[^\"]+\"[^>]*><rect x=\"([-0-9.]+)\" "
        "y=\"([-0-9.]+)\" "
        "width=\"([-0-9.]+)\" height=\"([-0-9.]+)\"[^>]*/><text x=\"([-0-9.]+)\" "
        "y=\"([-0-9.]+)\"[^>]*>([^<]*)</text>");
    const std::regex labelRe(
        "<text class=\"label\" x=\"([-0-9.]+)\" y=\"([-0-9.]+)\"[^>]*>([^<]*)<");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SvgPicture picture;
        int index = 0;
        for (const auto& [polygon, fault] : c.polygons) {
            PolygonReport report = Analyse(polygon, "plan.json", index++);
            if (fault == Fault::kPolygonWarning) {
                report.warnings.push_back({-1, "Check", "about the polygon", "about the polygon"});
            } else if (fault == Fault::kRemoved) {
                report.removedByRegularising.push_back(0);
            }
            picture.Add(polygon, report);
        }
        const std::string svg = picture.Render();
        std::vector<Area> obstacles;
        for (auto it = std::sregex_iterator(svg.begin(), svg.end(), frameRe);
             it != std::sregex_iterator(); ++it) {
            const std::smatch& m = *it;
            const double x = std::stod(m[1]), y = std::stod(m[2]);
            const double x1 = x + std::stod(m[3]), y1 = y + std::stod(m[4]);
            obstacles.push_back({x - 1, y - 1, x1 + 1, y + 1});
            obstacles.push_back({x - 1, y1 - 1, x1 + 1, y1 + 1});
            obstacles.push_back({x - 1, y - 1, x + 1, y1 + 1});
            obstacles.push_back({x1 - 1, y - 1, x1 + 1, y1 + 1});
            const double tx = std::stod(m[5]), ty = std::stod(m[6]);
            obstacles.push_back(
                {tx, ty - 12, tx + 12 * 0.6 * static_cast<double>(m[7].length()), ty + 3});
        }
        ASSERT_GE(obstacles.size(), 5u);
        std::vector<std::string> named;
        for (auto it = std::sregex_iterator(svg.begin(), svg.end(), labelRe);
             it != std::sregex_iterator(); ++it) {
            const std::smatch& m = *it;
            named.push_back(m[3]);
            const double x = std::stod(m[1]), y = std::stod(m[2]);
            const Area label{x, y - 13, x + 13 * 0.6 * static_cast<double>(m[3].length()), y + 3};
            for (const Area& obstacle : obstacles) {
                EXPECT_FALSE(label.Meets(obstacle))
                    << m[3] << " at " << x << "," << y << " meets " << obstacle.x0 << ","
                    << obstacle.y0 << " - " << obstacle.x1 << "," << obstacle.y1;
            }
        }
        EXPECT_EQ(named, c.named);
    }
}

// Every name is well-formed XML in the picture, as the polygon's data-name and data-source and as
// its label, and reads back as itself wherever it was valid UTF-8 of XML characters.
TEST_F(SvgPictureTest, NamesOfAnyTextGiveWellFormedXml) {
#ifndef TAMO_HAVE_LIBXML2
    GTEST_SKIP() << "built without libxml2";
#else
    struct Case {
        std::string name;
        std::string readBack;
    };
    const Case cases[] = {
        {"<a & \"b\"> ]]> 'c'", "<a & \"b\"> ]]> 'c'"},
        {"non-characters \xEF\xBF\xBE \xEF\xBF\xBF",
         "non-characters " + kReplacement + " " + kReplacement},
        {std::string("C0 \x01\x08\x0B\x0C\x1F nul ") + '\0' + ".",
         "C0 " + kReplacement + kReplacement + kReplacement + kReplacement + kReplacement +
             " nul " + kReplacement + "."},
        {"tab\tline\nreturn\r\nend", "tab\tline\nreturn\r\nend"},
        {"del \x7F c1 \xC2\x80\xC2\x85\xC2\x9F", "del \x7F c1 \xC2\x80\xC2\x85\xC2\x9F"},
        {"bidi \xE2\x80\xAE\xE2\x81\xA6 ls \xE2\x80\xA8",
         "bidi \xE2\x80\xAE\xE2\x81\xA6 ls \xE2\x80\xA8"},
        {"bad \xFF\xC3( \xED\xA0\x80 \xC0\xAF \xF4\x90\x80\x80",
         "bad " + kReplacement + kReplacement + "( " + kReplacement + kReplacement + kReplacement +
             " " + kReplacement + kReplacement + " " + kReplacement + kReplacement + kReplacement +
             kReplacement},
        {"edges \xED\x9F\xBF \xEE\x80\x80 \xEF\xBF\xBD \xF0\x90\x80\x80 \xF4\x8F\xBF\xBF",
         "edges \xED\x9F\xBF \xEE\x80\x80 \xEF\xBF\xBD \xF0\x90\x80\x80 \xF4\x8F\xBF\xBF"},
        {"\xE7\xAA\x84\xE8\xBE\xB9 slab", "\xE7\xAA\x84\xE8\xBE\xB9 slab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(PrintableText(c.name));
        const PlanPolygon polygon{c.name, {{true, {{0, 0}, {10, 0}, {10, 10}}}}};
        SvgPicture picture;
        picture.Add(polygon, Analyse(polygon, c.name, 0));
        const ParsedXml parsed = ParseXml(picture.Render());
        ASSERT_TRUE(parsed.wellFormed) << parsed.error;
        EXPECT_EQ(parsed.attributes.at("p0").at("data-name"), c.readBack);
        EXPECT_EQ(parsed.attributes.at("p0").at("data-source"), c.readBack);
        // The label too: references are not normalised, so even a CR reads back.
        EXPECT_EQ(parsed.text.at("label"), c.readBack);
    }
#endif
}

// XmlText on random text: the result holds only XML characters and markup-free text, and a
// parser reads back each XML character as it was and U+FFFD for each code point that is not
// one (a surrogate's three bytes three times, as invalid UTF-8).
TEST(SvgTextTest, RandomCodePointsReadBackAsThemselvesOrAsTheReplacement) {
    std::mt19937 random(20240611);
    // Code points near every edge of the XML and UTF-8 ranges, and any at all.
    const unsigned int edges[] = {0x0,    0x8,     0x9,     0xA,      0xD,     0x1F,   0x20,
                                  '"',    '&',     '<',     '>',      0x7F,    0x80,   0x85,
                                  0x9F,   0x7FF,   0x800,   0x2028,   0x202E,  0xD7FF, 0xD800,
                                  0xDBFF, 0xDC00,  0xDFFF,  0xE000,   0xFDD0,  0xFFFD, 0xFFFE,
                                  0xFFFF, 0x10000, 0x1FFFF, 0x10FFFE, 0x10FFFF};
    std::uniform_int_distribution<unsigned int> anyCode(0, 0x10FFFF);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(edges) - 1);
    std::uniform_int_distribution<int> length(1, 12);
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        std::string expected;
        for (int i = length(random); i > 0; --i) {
            const unsigned int code = random() % 2 == 0 ? edges[pick(random)] : anyCode(random);
            text += Utf8(code);
            if (code >= 0xD800 && code <= 0xDFFF) {
                expected += kReplacement + kReplacement + kReplacement;
            } else {
                expected += IsXmlChar(code) ? Utf8(code) : kReplacement;
            }
        }
        // And now and then a stray byte, each one replaced.
        if (round % 7 == 0) {
            text += static_cast<char>(0x80 + random() % 0x80);
            expected += kReplacement;
        }
        const std::string escaped = XmlText(text);
        SCOPED_TRACE(PrintableText(text));
        for (std::size_t i = 0; i < escaped.size();) {
            unsigned int code = 0;
            const std::size_t n = DecodeUtf8(escaped, i, code);
            ASSERT_NE(n, 0u) << "invalid UTF-8 at " << i;
            ASSERT_TRUE(IsXmlChar(code) && code >= 0x20 && code != '<' && code != '"')
                << "U+" << std::hex << code << " left as it is";
            i += n;
        }
#ifdef TAMO_HAVE_LIBXML2
        const ParsedXml parsed = ParseXml("<t id=\"t\" a=\"" + escaped + "\">" + escaped + "</t>");
        ASSERT_TRUE(parsed.wellFormed) << parsed.error;
        ASSERT_EQ(parsed.attributes.at("t").at("a"), expected);
        ASSERT_EQ(parsed.text.at("t"), expected);
#endif
    }
}

// A bulge bends its edge by a sagitta of |bulge| * chord / 2. An arc bent less than the
// picture's last digit is drawn as its chord; any other is an SVG arc of the right radius and
// flags. No number in the picture is infinite or NaN, down to the smallest bulge.
TEST_F(SvgPictureTest, FlatArcsAreDrawnStraightAndEveryNumberIsFinite) {
    const double bulges[] = {5e-324, -5e-324, 1e-310, 1e-300, 1e-15, 1e-9,  1e-7, 1e-6, 2e-6,
                             1e-5,   1e-3,    0.5,    -0.5,   1.0,   1.001, 2.0,  1e3,  -1e3};
    const std::regex notANumber("(^|[^a-z])(inf|nan)($|[^a-z])", std::regex::icase);
    for (const double bulge : bulges) {
        SCOPED_TRACE(bulge);
        const PlanPolygon square{"square",
                                 {{true, {{0, 0, bulge}, {1000, 0}, {1000, 1000}, {0, 1000}}}}};
        SvgPicture picture;
        picture.Add(square, Analyse(square, "plan.json", 0));
        const std::string svg = picture.Render();
        EXPECT_FALSE(std::regex_search(svg, notANumber));

        const Mapping mapping(svg);
        const std::string d = Element(svg, "p0-l0")["d"];
        std::smatch edge;
        ASSERT_TRUE(std::regex_search(d, edge, std::regex("^M[-0-9.,]+ ([AL])([^ALZ]*)"))) << d;
        const double chord = 1000 * mapping.scale;
        const double sagitta = std::fabs(bulge) * chord / 2;
        if (sagitta < 0.0005) {
            EXPECT_EQ(edge[1].str(), "L") << d;
            continue;
        }
        ASSERT_EQ(edge[1].str(), "A") << d;
        double rx = 0, ry = 0, rotation = -1;
        int large = -1, sweep = -1;
        ASSERT_EQ(std::sscanf(edge[2].str().c_str(), "%lf,%lf %lf %d,%d", &rx, &ry, &rotation,
                              &large, &sweep),
                  5)
            << d;
        const double radius = chord * (1 + bulge * bulge) / (4 * std::fabs(bulge));
        EXPECT_NEAR(rx, radius, 0.0005 + radius * 1e-12);
        EXPECT_EQ(rx, ry);
        EXPECT_EQ(large, std::fabs(bulge) > 1 ? 1 : 0);
        EXPECT_EQ(sweep, bulge > 0 ? 0 : 1);
    }
}

// An answer with a non-finite coordinate (a platform gone wrong) is not marked, and the picture
// stays a picture.
TEST_F(SvgPictureTest, NonFiniteAnswersAreLeftUnmarked) {
    const PlanPolygon square{"square", {{true, {{0, 0}, {10, 0}, {10, 10}, {0, 10}}}}};
    PolygonReport report = Analyse(square, "plan.json", 0);
    ASSERT_EQ(report.loops.size(), 1u);
    const double nan = std::nan("");
    const double inf = HUGE_VAL;
    report.loops[0].centroid = Vector2d(nan, 5);
    report.loops[0].box = Box2d{Vector2d(0, 0), Vector2d(inf, 10)};
    report.loops[0].longEdgeDirection = Vector2d(inf, 0);
    SvgPicture picture;
    picture.Add(square, report);
    const std::string svg = picture.Render();
    EXPECT_FALSE(
        std::regex_search(svg, std::regex("(^|[^a-z])(inf|nan)($|[^a-z])", std::regex::icase)));
    EXPECT_THAT(svg, Not(HasSubstr("p0-l0-centroid")));
    EXPECT_THAT(svg, Not(HasSubstr("p0-l0-box")));
    EXPECT_THAT(svg, Not(HasSubstr("p0-l0-long-edge")));
    EXPECT_THAT(svg, HasSubstr("id=\"p0-l0\""));
}

TEST_F(SvgPictureTest, AnEmptyPictureIsStillAPicture) {
    const std::string svg = m_picture.Render();
    EXPECT_THAT(svg, HasSubstr("<svg xmlns=\"http://www.w3.org/2000/svg\""));
    EXPECT_THAT(svg, HasSubstr("id=\"legend\""));
    EXPECT_THAT(svg, HasSubstr("</svg>\n"));
}

}  // namespace
}  // namespace tamo::tool
