// The built program, run as a user runs it, on the examples: the answers a formwork user would
// check by hand, the picture through rsvg-convert, and the exit status of a bad input.
#include <sys/wait.h>

#include <cstdlib>
#include <regex>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "TestSupport.h"

#ifdef TAMO_HAVE_LIBPNG
#include <png.h>
#endif

namespace tamo::tool {
namespace {

using nlohmann::json;
using ::testing::HasSubstr;
using testing::Lines;
using testing::ReadFile;
using testing::ScratchDir;
using ::testing::StartsWith;
namespace fs = std::filesystem;

std::string Quoted(const std::string& text) {
    return "'" + text + "'";
}

std::string Example(const char* name) {
    return std::string(TAMO_EXAMPLES_DIR) + "/" + name;
}

// Runs a command line through the shell, standard output and error into files in `dir`.
testing::RunResult Shell(const std::string& command, const fs::path& dir) {
    const fs::path out = dir / "stdout.txt";
    const fs::path err = dir / "stderr.txt";
    const int status =
        std::system((command + " >" + Quoted(out.string()) + " 2>" + Quoted(err.string())).c_str());
    testing::RunResult result;
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = ReadFile(out);
    result.err = ReadFile(err);
    fs::remove(out);
    fs::remove(err);
    return result;
}

testing::RunResult Tool(const std::string& args, const fs::path& dir) {
    return Shell(Quoted(TAMO_POLYGON_EXE) + " " + args, dir);
}

const json& PolygonNamed(const json& report, const std::string& name) {
    for (const json& polygon : report["polygons"]) {
        if (polygon["name"] == name) {
            return polygon;
        }
    }
    ADD_FAILURE() << "no polygon " << name;
    static const json none;
    return none;
}

json Point(double x, double y) {
    return json::array({x, y});
}
json Box(double x0, double y0, double x1, double y1) {
    return json{{"min", Point(x0, y0)}, {"max", Point(x1, y1)}};
}

// Numbers compared within a micrometre, the rest exactly: arcs and centroids come out of
// trigonometry.
void ExpectNear(const json& actual, const json& expected, const std::string& where = "") {
    if (expected.is_number()) {
        ASSERT_TRUE(actual.is_number()) << where << ": " << actual;
        EXPECT_NEAR(actual.get<double>(), expected.get<double>(), 1e-6) << where;
    } else if (expected.is_array()) {
        ASSERT_TRUE(actual.is_array() && actual.size() == expected.size())
            << where << ": " << actual;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            ExpectNear(actual[i], expected[i], where + "/" + std::to_string(i));
        }
    } else if (expected.is_object()) {
        ASSERT_TRUE(actual.is_object() && actual.size() == expected.size())
            << where << ": " << actual;
        for (const auto& item : expected.items()) {
            ASSERT_TRUE(actual.contains(item.key())) << where << ": " << actual;
            ExpectNear(actual.at(item.key()), item.value(), where + "/" + item.key());
        }
    } else {
        EXPECT_EQ(actual, expected) << where;
    }
}

class ToolTest : public ::testing::Test {
protected:
    // All examples in one run, the way the demo's combined picture is made.
    void SetUp() override {
        m_dir = ScratchDir();
        std::string files;
        for (const char* name : {"slab.json", "column.json", "wall-strip.json", "open-edge.json",
                                 "narrow-strip.json", "site.geojson"}) {
            files += " " + Quoted(Example(name));
        }
        m_run = Tool("--json -o " + Quoted((m_dir / "report.json").string()) + " --svg " +
                         Quoted((m_dir / "plan.svg").string()) + files,
                     m_dir);
        ASSERT_EQ(m_run.status, 0) << m_run.err;
        m_report = json::parse(ReadFile(m_dir / "report.json"));
    }

    fs::path m_dir;
    testing::RunResult m_run;
    json m_report;
};

TEST_F(ToolTest, ExamplesGiveTheKnownAnswers) {
    EXPECT_EQ(m_report["version"], TAMO_EXPECTED_VERSION);
    EXPECT_EQ(m_report["polygons"].size(), 9u);

    const json& column = PolygonNamed(m_report, "column C1")["loops"][0];
    ExpectNear(column["box"], Box(10000, 1000, 10400, 1400));
    ExpectNear(column["centroid"], Point(10200, 1200));
    EXPECT_EQ(column["rectangle"], true);
    // The round column is two half circles, which regularising merges into one.
    const json& round = PolygonNamed(m_report, "round column C2")["loops"][0];
    ExpectNear(round["box"], Box(11000, 950, 11500, 1450));
    ExpectNear(round["centroid"], Point(11250, 1200));
    EXPECT_EQ(round["curveCount"], 2);
    EXPECT_EQ(round["regularisedCurveCount"], 1);

    // The slab's north edge bulges out to y = 7000; its south edge is drawn in two pieces; the
    // opening runs clockwise.
    const json& slab = PolygonNamed(m_report, "slab S1");
    ExpectNear(slab["loops"][0]["box"], Box(0, 0, 8000, 7000));
    EXPECT_EQ(slab["loops"][0]["anticlockwise"], true);
    EXPECT_EQ(slab["loops"][0]["curveCount"], 5);
    EXPECT_EQ(slab["loops"][0]["regularisedCurveCount"], 4);
    ExpectNear(slab["loops"][0]["longEdgeDirection"], Point(-1, 0));
    EXPECT_EQ(slab["loops"][1]["anticlockwise"], false);
    EXPECT_EQ(slab["loops"][1]["rectangle"], true);
    ExpectNear(slab["loops"][1]["centroid"], Point(5750, 2600));
    EXPECT_EQ(slab["curveCount"], 9);
    EXPECT_EQ(slab["rectangle"], false);

    const json& wall = PolygonNamed(m_report, "wall W1");
    EXPECT_EQ(wall["rectangle"], true);
    ExpectNear(wall["loops"][0]["longEdgeDirection"], Point(1, 0));

    const json& edge = PolygonNamed(m_report, "sketched edge E1")["loops"][0];
    EXPECT_EQ(edge["curveCount"], 3);
    EXPECT_EQ(edge["centroid"], nullptr);
    ExpectNear(edge["closing"], json::parse(R"({"accepted": true, "curveCount": 4,
        "segment": {"start": [15000, 2500], "end": [14000, 0]}})"));

    const json& shim = PolygonNamed(m_report, "shim strip");
    EXPECT_EQ(shim["loops"][0]["closing"]["accepted"], false);
    ExpectNear(shim["loops"][0]["closing"]["segment"]["start"], Point(200, -2999.5));
    ASSERT_EQ(shim["warnings"].size(), 1u);
    EXPECT_EQ(shim["warnings"][0]["loop"], 0);
    EXPECT_EQ(shim["warnings"][0]["message"],
              "\xE7\xAA\x84\xE8\xBE\xB9\xE5\xB0\x8F\xE4\xBA\x8E"
              "1mm");

    const json& pit = PolygonNamed(m_report, "pit P1");
    EXPECT_EQ(pit["loops"][0]["vertexCount"], 4);
    EXPECT_EQ(pit["loops"][1]["anticlockwise"], false);
    EXPECT_EQ(PolygonNamed(m_report, "pad footings part 1")["loops"][0]["centroid"],
              Point(25400, 7600));
    ASSERT_EQ(m_report["notes"].size(), 1u);
    EXPECT_EQ(m_report["notes"][0]["place"], "feature 2");
    EXPECT_EQ(m_report["notes"][0]["code"], "skipped-geometry");
    EXPECT_THAT(m_report["notes"][0]["text"].get<std::string>(), HasSubstr("LineString skipped"));

    // The warning and the note are in the report alone, not on stderr as well.
    EXPECT_EQ(m_run.err, "");
    EXPECT_EQ(shim["warnings"][0]["code"], "narrow-closing");
    EXPECT_THAT(shim["warnings"][0]["sentence"].get<std::string>(),
                StartsWith("\"shim strip\", loop 0: "));
}

#ifdef TAMO_HAVE_LIBPNG
struct Rgb {
    int r, g, b;
};

class Png {
public:
    explicit Png(const fs::path& path) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        if (png_image_begin_read_from_file(&image, path.string().c_str()) == 0) {
            return;
        }
        image.format = PNG_FORMAT_RGB;
        m_pixels.resize(PNG_IMAGE_SIZE(image));
        if (png_image_finish_read(&image, nullptr, m_pixels.data(), 0, nullptr) == 0) {
            m_pixels.clear();
            return;
        }
        m_width = static_cast<int>(image.width);
        m_height = static_cast<int>(image.height);
    }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    Rgb At(double x, double y) const {
        const std::size_t i =
            3 * (static_cast<std::size_t>(y) * m_width + static_cast<std::size_t>(x));
        return {m_pixels[i], m_pixels[i + 1], m_pixels[i + 2]};
    }

private:
    std::vector<unsigned char> m_pixels;
    int m_width = 0;
    int m_height = 0;
};

void ExpectColour(const Rgb& pixel, const Rgb& expected) {
    EXPECT_NEAR(pixel.r, expected.r, 12);
    EXPECT_NEAR(pixel.g, expected.g, 12);
    EXPECT_NEAR(pixel.b, expected.b, 12);
}
#endif

double Attribute(const std::string& svg, const std::string& id, const std::string& name) {
    std::smatch match;
    const std::regex pattern("id=\"" + id + "\"[^>]* " + name + "=\"([-0-9.e]+)\"");
    if (!std::regex_search(svg, match, pattern)) {
        ADD_FAILURE() << "no " << name << " on " << id;
        return 0;
    }
    return std::stod(match[1]);
}

// The table for people on the same examples: the summary of everything, then only the polygons
// with something to report, orientation in words.
TEST_F(ToolTest, TheTableSumsUpAndShowsOnlyWhatIsWorthALook) {
    std::string files;
    for (const char* name : {"slab.json", "column.json", "wall-strip.json", "open-edge.json",
                             "narrow-strip.json", "site.geojson"}) {
        files += " " + Quoted(Example(name));
    }
    const testing::RunResult table =
        Tool("--wide -o " + Quoted((m_dir / "table.txt").string()) + files, m_dir);
    ASSERT_EQ(table.status, 0) << table.err;
    const std::vector<std::string> lines = testing::Lines(ReadFile(m_dir / "table.txt"));
    ASSERT_GE(lines.size(), 2u);
    // The counts agree with the JSON report of the same run.
    int loops = 0;
    int curves = 0;
    for (const json& polygon : m_report["polygons"]) {
        loops += polygon["loopCount"].get<int>();
        curves += polygon["curveCount"].get<int>();
    }
    EXPECT_EQ(lines[0], std::to_string(m_report["polygons"].size()) + " polygons, " +
                            std::to_string(loops) + " loops, " + std::to_string(curves) +
                            " curves: 1 warning, 1 refused closing, 2 loops changed by "
                            "regularising (units: mm)");
    std::vector<std::string> shown;
    for (const std::string& line : lines) {
        if (line.rfind("polygon ", 0) == 0) {
            shown.push_back(line);
        }
    }
    // The refused shim alone is worth a look: regularising merged the round column's two half
    // circles and the slab's straight edge into its neighbour, which changes nothing visible.
    EXPECT_EQ(shown.size(), 1u);
    const std::string text = ReadFile(m_dir / "table.txt");
    EXPECT_THAT(text, HasSubstr("polygon 0 \"shim strip\" in "));
    EXPECT_THAT(text, Not(HasSubstr("round column C2\"")));
    EXPECT_THAT(text, Not(HasSubstr("slab S1\"")));
    EXPECT_THAT(text, Not(HasSubstr("column C1\"")));
    // With --all, every polygon, the merged ones and the slab's clockwise opening among them.
    const testing::RunResult all =
        Tool("--wide --all -o " + Quoted((m_dir / "all.txt").string()) + files, m_dir);
    ASSERT_EQ(all.status, 0) << all.err;
    const std::string every = ReadFile(m_dir / "all.txt");
    EXPECT_THAT(every, HasSubstr("polygon 1 \"round column C2\" in "));
    EXPECT_THAT(every, HasSubstr("polygon 0 \"slab S1\" in "));
    EXPECT_THAT(every, HasSubstr("  clockwise  "));  // the slab's opening
}

TEST_F(ToolTest, PictureRendersWithTheMarksWhereTheAnswersAre) {
    const fs::path png = m_dir / "plan.png";
    const testing::RunResult render = Shell(Quoted(RSVG_CONVERT) + " -o " + Quoted(png.string()) +
                                                " " + Quoted((m_dir / "plan.svg").string()),
                                            m_dir);
    ASSERT_EQ(render.status, 0) << render.err;
    EXPECT_EQ(render.err, "");

    // Polygons are numbered in the picture as they were read: the column C1 is the second.
    const std::string svg = ReadFile(m_dir / "plan.svg");
    const json& column = PolygonNamed(m_report, "column C1")["loops"][0];
    ASSERT_THAT(svg, HasSubstr("id=\"p1\" data-name=\"column C1\""));
    EXPECT_EQ(Attribute(svg, "p1-l0-centroid", "data-x"), column["centroid"][0].get<double>());
    const double cx = Attribute(svg, "p1-l0-centroid", "cx");
    const double cy = Attribute(svg, "p1-l0-centroid", "cy");
    // The narrow strip (p5) is framed; the frame's top side runs through the middle of its width.
    const std::regex frame(
        "id=\"p5-l0-problems\" data-codes=\"narrow-closing\"><rect x=\"([0-9.]+)\" y=\"([0-9.]+)\" "
        "width=\"([0-9.]+)\"");
    std::smatch match;
    ASSERT_TRUE(std::regex_search(svg, match, frame));
    const double frameX = std::stod(match[1]) + std::stod(match[3]) / 2;
    const double frameY = std::stod(match[2]);

#ifdef TAMO_HAVE_LIBPNG
    const Png image(png);
    ASSERT_GT(image.Width(), 0);
    ExpectColour(image.At(cx, cy), {0, 0, 0});                   // the centroid's dot
    ExpectColour(image.At(cx + 30, cy - 30), {255, 255, 255});   // clear of the column
    ExpectColour(image.At(frameX, frameY), {0xb0, 0x00, 0x20});  // the problem's frame
#else
    (void)cx, (void)cy, (void)frameX, (void)frameY;
    GTEST_SKIP() << "built without libpng (libpng-dev): the pixels are not read";
#endif
}

// A rectangle's outline renders solid: its bounding box lies kBoxOffset (4) px outside it rather
// than on it, so that the pit's top edge is one colour along its length and the dashes are
// found above it.
TEST_F(ToolTest, ARectangleRendersSolidWithItsBoxBesideIt) {
    const fs::path png = m_dir / "plan.png";
    const testing::RunResult render = Shell(Quoted(RSVG_CONVERT) + " -o " + Quoted(png.string()) +
                                                " " + Quoted((m_dir / "plan.svg").string()),
                                            m_dir);
    ASSERT_EQ(render.status, 0) << render.err;
    const std::string svg = ReadFile(m_dir / "plan.svg");
    std::smatch match;
    ASSERT_TRUE(std::regex_search(svg, match, std::regex("id=\"(p[0-9]+)\" data-name=\"pit P1\"")));
    const std::string pit = match[1];
    const double left = Attribute(svg, pit + "-l0-box", "x") + 4;
    const double top = Attribute(svg, pit + "-l0-box", "y") + 4;
    const double right = left + Attribute(svg, pit + "-l0-box", "width") - 8;
    // The outline's top edge (two of its four corners) runs along the box's top.
    ASSERT_TRUE(std::regex_search(svg, match, std::regex("id=\"" + pit + "-l0\" d=\"([^\"]+)\"")));
    const std::string d = match[1];
    const std::regex corner("[ML][-0-9.]+,([-0-9.]+)");
    int onTop = 0;
    for (auto it = std::sregex_iterator(d.begin(), d.end(), corner); it != std::sregex_iterator();
         ++it) {
        onTop += std::fabs(std::stod((*it)[1]) - top) < 0.002 ? 1 : 0;
    }
    EXPECT_EQ(onTop, 2) << d;

#ifdef TAMO_HAVE_LIBPNG
    const Png image(png);
    ASSERT_GT(image.Width(), 0);
    // Along the edge, clear of its corners and of the direction mark at its middle: one colour.
    const double middle = (left + right) / 2;
    const Rgb first = image.At(left + 6, top);
    EXPECT_LT(first.r, 100);  // the outline's blue, not the white or the fill around it
    for (double x = left + 6; x < right - 6; x += 1) {
        if (std::fabs(x - middle) < 10) {
            continue;
        }
        SCOPED_TRACE(x);
        ExpectColour(image.At(x, top), first);
    }
    // The dashed box above it, right of the name: grey dashes and white gaps.
    int dashes = 0;
    int gaps = 0;
    for (double x = middle + 10; x < right - 6; x += 1) {
        const int shade = std::min(image.At(x, top - 4.5).r, image.At(x, top - 4).r);
        dashes += shade < 215 ? 1 : 0;
        gaps += shade > 245 ? 1 : 0;
    }
    EXPECT_GT(dashes, 10);
    EXPECT_GT(gaps, 10);
#else
    (void)left, (void)right;
    GTEST_SKIP() << "built without libpng (libpng-dev): the pixels are not read";
#endif
}

// The example drawing, as a planner runs the tool on it: every loop's answers agree with those
// ezdxf's reading of the drawing gives (computed by make_drawings.py, with the tolerances the
// drawing's rounding allows), the shim strip's closing is refused, each polygon carries its layer
// into the report, the picture and the page, and a pipe reads as the file does.
TEST(ToolDrawingTest, SlabPlanGivesTheKnownAnswers) {
    const fs::path dir = ScratchDir();
    const std::string file = Quoted(Example("slab-plan.dxf"));
    const testing::RunResult run =
        Tool("--json -o " + Quoted((dir / "report.json").string()) + " --svg " +
                 Quoted((dir / "plan.svg").string()) + " --html " +
                 Quoted((dir / "page.html").string()) + " " + file,
             dir);
    ASSERT_EQ(run.status, 0) << run.err;
    const json report = json::parse(ReadFile(dir / "report.json"));
    const json reference =
        json::parse(ReadFile(fs::path(TAMO_DXF_TEST_DIR) / "example-reference.json"));

    const json& polygons = report["polygons"];
    ASSERT_EQ(polygons.size(), reference["polygons"].size());
    for (std::size_t i = 0; i < polygons.size(); ++i) {
        const json& polygon = polygons[i];
        const json& want = reference["polygons"][i];
        SCOPED_TRACE(polygon["name"].dump());
        EXPECT_EQ(polygon["name"], want["name"]);
        EXPECT_EQ(polygon["layer"], want["layer"]);
        ASSERT_EQ(polygon["loops"].size(), want["loops"].size());
        for (std::size_t k = 0; k < want["loops"].size(); ++k) {
            const json& loop = polygon["loops"][k];
            const json& wantLoop = want["loops"][k];
            EXPECT_EQ(loop["closed"], wantLoop["closed"]);
            EXPECT_EQ(loop["curveCount"], wantLoop["curveCount"]);
            const double boxTolerance = wantLoop["boxTolerance"];
            const json& box = wantLoop["box"];
            EXPECT_NEAR(loop["box"]["min"][0].get<double>(), box[0].get<double>(), boxTolerance);
            EXPECT_NEAR(loop["box"]["min"][1].get<double>(), box[1].get<double>(), boxTolerance);
            EXPECT_NEAR(loop["box"]["max"][0].get<double>(), box[2].get<double>(), boxTolerance);
            EXPECT_NEAR(loop["box"]["max"][1].get<double>(), box[3].get<double>(), boxTolerance);
            if (wantLoop["centroid"].is_null()) {
                EXPECT_TRUE(loop["centroid"].is_null());
                continue;
            }
            const double centroidTolerance = wantLoop["centroidTolerance"];
            EXPECT_NEAR(loop["centroid"][0].get<double>(), wantLoop["centroid"][0].get<double>(),
                        centroidTolerance);
            EXPECT_NEAR(loop["centroid"][1].get<double>(), wantLoop["centroid"][1].get<double>(),
                        centroidTolerance);
            EXPECT_EQ(loop["anticlockwise"], wantLoop["area"].get<double>() > 0);
        }
    }

    // The shim strip 0.5 mm wide is refused as it is in the plan example; the sketched edge is
    // closed.
    const json& shim = PolygonNamed(report, "S-EDGE #38");
    EXPECT_EQ(shim["loops"][0]["closing"]["accepted"], false);
    ASSERT_EQ(shim["warnings"].size(), 1u);
    EXPECT_EQ(shim["warnings"][0]["message"],
              "\xE7\xAA\x84\xE8\xBE\xB9\xE5\xB0\x8F\xE4\xBA\x8E"
              "1mm");
    EXPECT_EQ(PolygonNamed(report, "S-EDGE #39")["loops"][0]["closing"]["accepted"], true);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(shim["warnings"][0]["code"], "narrow-closing");
    EXPECT_TRUE(report["notes"].empty());

    // The slab is polygon 6 in the picture too.
    const std::string svg = ReadFile(dir / "plan.svg");
    EXPECT_THAT(svg, HasSubstr("id=\"p6\" data-name=\"S-SLAB #40\""));
    EXPECT_THAT(svg, ::testing::ContainsRegex("id=\"p6\"[^>]* data-layer=\"S-SLAB\""));
    EXPECT_THAT(ReadFile(dir / "page.html"), HasSubstr("\"layer\":\"S-COL\""));

    // The columns, read before the slab around them, show through its area: the first column's
    // centroid is a black dot in the rendered picture, not the slab's fill.
    const fs::path png = dir / "plan.png";
    const testing::RunResult render = Shell(Quoted(RSVG_CONVERT) + " -o " + Quoted(png.string()) +
                                                " " + Quoted((dir / "plan.svg").string()),
                                            dir);
    ASSERT_EQ(render.status, 0) << render.err;
    EXPECT_THAT(svg, HasSubstr("id=\"p3\" data-name=\"S-COL #3A/36\""));
    const double cx = Attribute(svg, "p3-l0-centroid", "cx");
    const double cy = Attribute(svg, "p3-l0-centroid", "cy");
#ifdef TAMO_HAVE_LIBPNG
    const Png image(png);
    ASSERT_GT(image.Width(), 0);
    ExpectColour(image.At(cx, cy), {0, 0, 0});
#else
    (void)cx, (void)cy;
#endif

    const testing::RunResult piped =
        Shell("cat " + file + " | " + Quoted(TAMO_POLYGON_EXE) + " --json -", dir);
    ASSERT_EQ(piped.status, 0) << piped.err;
    json fromPipe = json::parse(piped.out);
    for (json& polygon : fromPipe["polygons"]) {
        EXPECT_EQ(polygon["source"], "<stdin>");
        polygon["source"] = polygons[0]["source"];
    }
    EXPECT_EQ(fromPipe["polygons"], polygons);
}

// The table of the drawing names each polygon's layer; --nest makes the opening, which runs
// the other way round, the slab's hole.
TEST(ToolDrawingTest, NestedTableShowsTheSlabWithItsOpening) {
    const fs::path dir = ScratchDir();
    const std::string file = Quoted(Example("slab-plan.dxf"));
    const testing::RunResult table = Tool("--wide --all --nest " + file, dir);
    ASSERT_EQ(table.status, 0) << table.err;
    const std::vector<std::string> lines = Lines(table.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0],
              "6 polygons, 7 loops, 27 curves: 1 warning, 1 refused closing, 0 loops changed by "
              "regularising (units: mm)");
    EXPECT_THAT(table.out, HasSubstr("polygon 5 \"S-SLAB #40\" on layer \"S-SLAB\" in "));
    EXPECT_THAT(table.out, HasSubstr("polygon 0 \"S-EDGE #38\" on layer \"S-EDGE\" in "));

    const testing::RunResult nested = Tool("--json --nest " + file, dir);
    ASSERT_EQ(nested.status, 0) << nested.err;
    const json slab = PolygonNamed(json::parse(nested.out), "S-SLAB #40");
    ASSERT_EQ(slab["loops"].size(), 2u);
    EXPECT_EQ(slab["loops"][0]["anticlockwise"], true);
    EXPECT_EQ(slab["loops"][1]["anticlockwise"], false);
    ExpectNear(slab["loops"][1]["box"], Box(3000, 2000, 5000, 3500));
    EXPECT_EQ(slab["curveCount"], 9);
}

TEST(ToolBinaryTest, BadDrawingExitsWithStatusTwo) {
    const fs::path dir = ScratchDir();
    testing::WriteFile(dir / "bad.dxf",
                       "0\nSECTION\n2\nENTITIES\n0\nLINE\n5\n2F\n10\n1,5\n0\nENDSEC\n0\nEOF\n");
    const testing::RunResult result = Tool(
        Quoted((dir / "bad.dxf").string()) + " --svg " + Quoted((dir / "plan.svg").string()), dir);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(Lines(result.err).size(), 1u) << result.err;
    EXPECT_THAT(result.err,
                HasSubstr("bad.dxf:9: LINE #2F: group 10 must be a finite number, not \"1,5\""));
    EXPECT_FALSE(fs::exists(dir / "plan.svg"));
    EXPECT_EQ(result.out, "");
}

TEST(ToolBinaryTest, BadInputExitsWithStatusTwo) {
    const fs::path dir = ScratchDir();
    testing::WriteFile(dir / "bad.json", "{\"polygons\": [}");
    const testing::RunResult result = Tool(
        Quoted((dir / "bad.json").string()) + " --svg " + Quoted((dir / "plan.svg").string()), dir);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(Lines(result.err).size(), 1u) << result.err;
    EXPECT_THAT(result.err, HasSubstr("bad.json:1:15: malformed JSON"));
    EXPECT_FALSE(fs::exists(dir / "plan.svg"));
    EXPECT_EQ(result.out, "");
}

TEST(ToolBinaryTest, VersionIsTheProjects) {
    const testing::RunResult result = Tool("--version", ScratchDir());
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, std::string("tamo-polygon ") + TAMO_EXPECTED_VERSION + "\n");
}

}  // namespace
}  // namespace tamo::tool
