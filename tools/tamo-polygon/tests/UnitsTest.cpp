// --units: the unit of an input's lengths, given on the command line, for plans, GeoJSON and DXF.
#include <cmath>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "TestSupport.h"
#include "cli/Cli.h"
#include "readers/DxfReader.h"
#include "readers/LengthUnits.h"
#include "readers/Plan.h"

namespace tamo::tool {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
namespace fs = std::filesystem;
using json = nlohmann::json;

struct Read {
    std::vector<PlanPolygon> polygons;
    std::vector<std::string> notes;
    std::string error;
};

Read ReadJson(const std::string& text, double unit) {
    ReadOptions options;
    options.unitInMillimetres = unit;
    Read read;
    try {
        ReadPolygons(
            text, "in.json", [&](PlanPolygon&& p) { read.polygons.push_back(std::move(p)); },
            [&](const std::string& note) { read.notes.push_back(note); }, options);
    } catch (const InputError& error) {
        read.error = error.what();
    }
    return read;
}

// The same document, parsed first (ForEachPolygon): it scales alike.
Read ReadParsed(const std::string& text, double unit) {
    ReadOptions options;
    options.unitInMillimetres = unit;
    Read read;
    try {
        ForEachPolygon(
            json::parse(text), "in.json",
            [&](PlanPolygon&& p) { read.polygons.push_back(std::move(p)); },
            [&](const std::string& note) { read.notes.push_back(note); }, options);
    } catch (const InputError& error) {
        read.error = error.what();
    }
    return read;
}

std::string Plan(const std::string& x) {
    return R"({"units": "mm", "polygons": [{"name": "a", "loops": [{"vertices": [[0, 0], [)" + x +
           R"(, 0, 0.5], [0, 2]]}]}]})";
}

std::string GeoJson(const std::string& x) {
    return R"({"type": "FeatureCollection", "features": [{"type": "Feature", "geometry": )"
           R"({"type": "Polygon", "coordinates": [[[0, 0], [)" +
           x + R"(, 0, 7], [0, 2], [0, 0]]]}, "properties": {}}]})";
}

// Every coordinate is scaled, bulges are not; the limit holds for the millimetres, so a number
// within it in metres may be beyond it once scaled. Both formats, streamed and parsed.
TEST(Units, PlansAndGeoJsonAreScaledBeforeTheLimit) {
    struct Case {
        const char* unit;
        const char* x;
        double mm;          // of the second vertex's x; 0 where refused
        const char* error;  // the end of the message where refused
    };
    const Case cases[] = {
        {"mm", "3", 3.0, ""},
        {"in", "3", 76.2, ""},
        {"m", "2.5", 2500.0, ""},
        {"us-ft", "3937", 1200000.0, ""},
        {"m", "1000000", 1e9, ""},
        {"m", "1000001", 0.0, "x 1000001 is beyond +/-1e9 mm once in millimetres"},
        {"mm", "1000000001", 0.0, "x 1000000001 is beyond +/-1e9 mm"},
        {"Gm", "0.002", 0.0, "x 0.002 is beyond +/-1e9 mm once in millimetres"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.unit) + " " + c.x);
        const LengthUnit* unit = UnitNamed(c.unit);
        ASSERT_NE(unit, nullptr);
        for (const std::string& text : {Plan(c.x), GeoJson(c.x)}) {
            for (const Read& read :
                 {ReadJson(text, unit->millimetres), ReadParsed(text, unit->millimetres)}) {
                if (c.mm == 0.0) {
                    EXPECT_THAT(read.error, ::testing::EndsWith(c.error));
                    EXPECT_TRUE(read.polygons.empty());
                    continue;
                }
                ASSERT_EQ(read.error, "");
                ASSERT_EQ(read.polygons.size(), 1u);
                const PlanLoop& loop = read.polygons[0].loops[0];
                EXPECT_DOUBLE_EQ(loop.vertices[1].x, c.mm);
                EXPECT_DOUBLE_EQ(loop.vertices[2].y, 2.0 * unit->millimetres);
                const bool plan = text.find("polygons") != std::string::npos;
                EXPECT_EQ(loop.vertices[1].bulge, plan ? 0.5 : 0.0);
            }
        }
    }
}

// A GeoJSON altitude is checked in millimetres too, though it is not kept.
TEST(Units, AltitudesAreCheckedInMillimetres) {
    const std::string text =
        R"({"type": "Polygon", "coordinates": [[[0, 0, 2000000], [1, 0], [0, 1], [0, 0]]]})";
    EXPECT_EQ(ReadJson(text, 1.0).error, "");
    EXPECT_THAT(ReadJson(text, 1000.0).error,
                HasSubstr("altitude 2000000 is beyond +/-1e9 mm once in millimetres"));
}

// ---- DXF ---------------------------------------------------------------------------------------

Read ReadDxf(const std::string& header, int units, const std::string& entities) {
    DxfOptions options;
    options.joinTolerance = 1.0;
    options.units = units;
    Read read;
    std::istringstream in(header + "0\nSECTION\n2\nENTITIES\n" + entities + "0\nENDSEC\n0\nEOF\n");
    try {
        ForEachDxfPolygon(
            in, "t.dxf", options, [&](PlanPolygon&& p) { read.polygons.push_back(std::move(p)); },
            [&](const std::string& note) { read.notes.push_back(note); });
    } catch (const InputError& error) {
        read.error = error.what();
    }
    return read;
}

std::string Header(const char* insunits) {
    return insunits ? std::string("0\nSECTION\n2\nHEADER\n9\n$INSUNITS\n70\n") + insunits +
                          "\n0\nENDSEC\n"
                    : "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n0\nENDSEC\n";
}

const char* const kLine = "0\nLINE\n5\n1\n8\nL\n10\n0\n20\n0\n11\n2\n21\n0\n";

// --units supplies missing units silently and overrides others with a note; without it, a
// missing $INSUNITS and a unitless one each get their own note.
TEST(Units, DxfUnitsAndTheirNotes) {
    struct Case {
        const char* insunits;  // null: none in the header
        const char* units;     // --units; null: none
        double mm;             // the line's end
        const char* note;      // the one note; null: none
    };
    const Case cases[] = {
        {nullptr, nullptr, 2.0,
         "no $INSUNITS in the header: lengths taken as millimetres (--units gives them)"},
        {"0", nullptr, 2.0,
         "$INSUNITS 0 (unitless): lengths taken as millimetres (--units gives them)"},
        {"4", nullptr, 2.0, nullptr},
        {"1", nullptr, 50.8, nullptr},
        {nullptr, "in", 50.8, nullptr},
        {"0", "in", 50.8, nullptr},
        {"1", "in", 50.8, nullptr},
        {"4", "in", 50.8, "--units in overrides $INSUNITS 4 (mm)"},
        {"6", "mm", 2.0, "--units mm overrides $INSUNITS 6 (m)"},
        {"19", "m", 2000.0, "--units m overrides $INSUNITS 19 (not a unit the reader converts)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.insunits ? c.insunits : "-") + " " + (c.units ? c.units : "-"));
        const int units = c.units ? UnitNamed(c.units)->insunits : 0;
        const Read read = ReadDxf(Header(c.insunits), units, kLine);
        ASSERT_EQ(read.error, "");
        ASSERT_EQ(read.polygons.size(), 1u);
        EXPECT_DOUBLE_EQ(read.polygons[0].loops[0].vertices[1].x, c.mm);
        if (c.note) {
            ASSERT_EQ(read.notes.size(), 1u);
            EXPECT_EQ(read.notes[0], std::string("t.dxf: ") + c.note);
        } else {
            EXPECT_TRUE(read.notes.empty()) << ::testing::PrintToString(read.notes);
        }
    }
    // Without --units, an $INSUNITS the reader does not convert is refused at its line.
    EXPECT_THAT(ReadDxf(Header("19"), 0, kLine).error,
                HasSubstr("t.dxf:7: $INSUNITS 19 is not a unit the reader converts"));
}

// The join distance is in millimetres whatever the units: in inches, a gap of 0.03 in (0.762 mm)
// is joined, one of 0.05 in (1.27 mm) is not.
TEST(Units, JoinToleranceStaysInMillimetres) {
    for (const auto& [gap, loops] : {std::pair<const char*, std::size_t>{"0.03", 1},
                                     std::pair<const char*, std::size_t>{"0.05", 2}}) {
        SCOPED_TRACE(gap);
        const std::string lines =
            std::string("0\nLINE\n5\n1\n8\nL\n10\n0\n20\n0\n11\n10\n21\n0\n") +
            "0\nLINE\n5\n2\n8\nL\n10\n10\n20\n" + gap + "\n11\n10\n21\n10\n";
        const Read read = ReadDxf(Header(nullptr), UnitNamed("in")->insunits, lines);
        EXPECT_EQ(read.polygons.size(), loops);
    }
}

// The table: every $INSUNITS code once, every name once, and DxfUnitInMillimetres its reading.
TEST(Units, TheListHasEachUnitOnce) {
    std::set<std::string> names;
    std::set<int> codes;
    for (const LengthUnit& unit : LengthUnits()) {
        EXPECT_TRUE(names.insert(unit.name).second) << unit.name;
        EXPECT_TRUE(codes.insert(unit.insunits).second) << unit.name;
        EXPECT_EQ(UnitNamed(unit.name), &unit);
        EXPECT_EQ(DxfUnitInMillimetres(unit.insunits), unit.millimetres);
    }
    EXPECT_EQ(codes, (std::set<int>{1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11,
                                    12, 13, 14, 15, 16, 17, 21, 22, 23, 24}));
    EXPECT_EQ(UnitNamed("MM"), nullptr);
    EXPECT_EQ(UnitNamed(""), nullptr);
}

// The command line hands --units to every reader: in metres, every box is 1000 times the box in
// millimetres.
TEST(Units, TheCommandLineScalesEveryFormat) {
    const fs::path dir = testing::ScratchDir();
    testing::WriteFile(dir / "plan.json", Plan("3"));
    testing::WriteFile(dir / "shape.geojson", GeoJson("3"));
    testing::WriteFile(dir / "line.dxf",
                       Header("4") + "0\nSECTION\n2\nENTITIES\n" + kLine + "0\nENDSEC\n0\nEOF\n");
    std::vector<json> reports;
    for (const char* unit : {"mm", "m"}) {
        const testing::RunResult result =
            testing::RunInProcess({"--json", "--units", unit, (dir / "plan.json").string(),
                                   (dir / "shape.geojson").string(), (dir / "line.dxf").string()});
        ASSERT_EQ(result.status, kExitOk) << result.err;
        reports.push_back(json::parse(result.out));
        if (std::string(unit) == "m") {
            EXPECT_THAT(reports.back()["notes"].dump(),
                        HasSubstr("--units m overrides $INSUNITS 4 (mm)"));
        } else {
            EXPECT_THAT(reports.back()["notes"].dump(), Not(HasSubstr("$INSUNITS")));
        }
    }
    ASSERT_EQ(reports[0]["polygons"].size(), 3u);
    ASSERT_EQ(reports[1]["polygons"].size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const json& mm = reports[0]["polygons"][i]["loops"][0]["box"];
        const json& m = reports[1]["polygons"][i]["loops"][0]["box"];
        EXPECT_GT(mm["max"][0].get<double>(), 1.0);
        for (const char* corner : {"min", "max"}) {
            for (std::size_t k = 0; k < 2; ++k) {
                EXPECT_NEAR(m[corner][k].get<double>(), 1000.0 * mm[corner][k].get<double>(),
                            1e-9 * 1000.0 * std::fabs(mm[corner][k].get<double>()) + 1e-9);
            }
        }
    }
}

}  // namespace
}  // namespace tamo::tool
