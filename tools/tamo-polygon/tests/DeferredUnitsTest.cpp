// The units a reader cuts out and leaves to other threads: found by a scan that parses nothing,
// and read to the same polygons, notes and faults (at the same places) as where they stand.

#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "readers/InputText.h"
#include "readers/Plan.h"
#include "readers/ValueEnd.h"

namespace tamo::tool {
namespace {

using detail::kNoValueEnd;

// What a read gave, in order: polygons by name, loop and vertex count, notes by line, and the
// fault. With `defer`, the reads cut out are run once the reader is done, each in its place
// among what the reader gave itself, up to the first fault, as the pipeline hands them on.
std::vector<std::string> ReadAll(const std::string& text, bool defer, std::size_t piece) {
    struct Event {
        std::string given;
        std::optional<DeferredRead> read;
    };
    std::vector<Event> events;
    const PolygonVisitor visit = [&](PlanPolygon&& polygon) {
        events.push_back({polygon.name + " " + std::to_string(polygon.loops.size()) + " " +
                              std::to_string(polygon.loops[0].vertices.size()),
                          std::nullopt});
    };
    const NoteSink note = [&](const Note& n) { events.push_back({n.Line(), std::nullopt}); };
    const DeferSink sink = [&](DeferredRead&& read) { events.push_back({"", std::move(read)}); };
    std::size_t offset = 0;
    try {
        ReadPolygons(testing::Pieces(text, piece, offset, false), "in.json", visit, note, {},
                     defer ? sink : DeferSink());
    } catch (const InputError& error) {
        events.push_back({std::string("error ") + error.what(), std::nullopt});
    }
    std::vector<std::string> got;
    const PolygonVisitor keep = [&](PlanPolygon&& polygon) {
        got.push_back(polygon.name + " " + std::to_string(polygon.loops.size()) + " " +
                      std::to_string(polygon.loops[0].vertices.size()));
    };
    const NoteSink keepNote = [&](const Note& n) { got.push_back(n.Line()); };
    for (const Event& event : events) {
        if (!event.read) {
            got.push_back(event.given);
            continue;
        }
        try {
            event.read->Run(keep, keepNote);
        } catch (const InputError& error) {
            got.push_back(std::string("error ") + error.what());
            break;
        }
    }
    return got;
}

std::string Feature(const std::string& name, const std::string& inside) {
    return R"({"type": "Feature", "properties": {"name": ")" + name +
           R"("}, "geometry": {"type": "Polygon", "coordinates": [[[0, 0], [10, 0], [0, 10])" +
           inside + "]]}}";
}

std::string Collection(const std::vector<std::string>& features) {
    std::string text = "{\"type\": \"FeatureCollection\",\n \"features\": [\n";
    for (std::size_t i = 0; i < features.size(); ++i) {
        text += (i == 0 ? "  " : ",\n  ") + features[i];
    }
    return text + "\n]}\n";
}

std::string Deep(int levels) {
    return std::string(static_cast<std::size_t>(levels), '[') +
           std::string(static_cast<std::size_t>(levels), ']');
}

TEST(DeferredUnitsTest, CutOutUnitsReadAsTheyWouldWhereTheyStand) {
    const std::string a = Feature("a", "");
    const std::string strange = Feature("b [\\\"}{\\\\", ", [5, 5]");  // brackets in a string
    const std::string cases[] = {
        Collection({a, strange, Feature("c", "")}),
        Collection({a,
                    R"({"type": "Feature", "geometry": {"type": "Point", "coordinates": [1, 2]}})",
                    R"({"type": "Feature", "geometry": null})"}),
        R"({"units": "mm", "polygons": [{"name": "p", "loops": [{"vertices": [[0, 0], [1, 0], [0, 1, 0.5]]}]}, {"loops": [{"closed": false, "vertices": [[0, 0], [9, 9]]}]}]})",
        // Malformed inside a unit: the scan vouches for its end, the unit's own parse fails.
        Collection({a, Feature("x", ",, [1, 1]"), a}),
        Collection({a, Feature("x", ", [1e999, 1]"), a}),
        Collection({a, Feature("x", "], \"type\": 2, \"coordinates\": [["), a}),
        Collection({a, R"({"type": "Feature", "geometry": )" + Deep(300) + "}", a}),
        Collection({a, "{\"type\": \"Feature\", \"properties\": {\"name\": \"\x01\"}}", a}),
        // The scan cannot vouch: brackets that do not pair, the end of the input, a line feed
        // in a string; the reader parses on where it stands.
        Collection({a, Feature("x", ", [1, 1}"), a}),
        Collection({a, "{\"type\": \"Feature\", \"properties\": {\"name\": \"a\nb\"}}", a}),
        "{\"type\": \"FeatureCollection\", \"features\": [" + a + ", " + a.substr(0, 60),
        // Faults of the format, after the JSON.
        Collection({a, Feature("x", ", [1e10, 1]"), a}),
        Collection({a, R"({"type": "Feature"})", a}),
        R"({"polygons": [{"name": "p", "loops": [{"vertices": [[0, 0], [1, 0]]}]}, {"loops": 3}]})",
    };
    for (const std::string& text : cases) {
        for (const std::size_t piece : {std::size_t{7}, std::size_t{1} << 16}) {
            const std::vector<std::string> here = ReadAll(text, false, piece);
            EXPECT_EQ(ReadAll(text, true, piece), here) << text;
            ASSERT_FALSE(here.empty()) << text;
        }
    }
    // The places are those of the input, not of the unit: the second comma of ",,".
    const std::size_t fault = cases[3].find(",,") + 1;
    const std::size_t column = fault - cases[3].rfind('\n', fault);
    EXPECT_THAT(ReadAll(cases[3], true, 7).back(),
                ::testing::StartsWith("error in.json:4:" + std::to_string(column) + ": "));
}

TEST(DeferredUnitsTest, TheScanFindsTheEndOrSaysItCannot) {
    struct Case {
        const char* name;
        std::string text;  // the value after its opening byte, and what follows
        char open;
        std::size_t end;  // of the closing byte; kNoValueEnd where the scan cannot vouch
    };
    const Case cases[] = {
        {"empty object", "} ,", '{', 0},
        {"nested", R"("a": [1, {"b": []}]}, {})", '{', 19},
        {"brackets in strings", R"("]}", "[{"] ])", '[', 10},
        {"escaped quote and backslash", R"("\"]", "\\"] ])", '[', 11},
        {"unpaired close", R"(1, 2} ])", '[', kNoValueEnd},
        {"the end first", R"("a": [1, 2])", '{', kNoValueEnd},
        {"a line feed in a string", "\"a\n\"}", '{', kNoValueEnd},
        {"a control byte in a string", "\"a\x1F\"}", '{', kNoValueEnd},
    };
    for (const Case& c : cases) {
        for (const std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{64}}) {
            std::size_t offset = 0;
            const std::string text = std::string(1, c.open) + c.text;
            const ChunkedInput input = testing::Pieces(text, piece, offset, false);
            detail::InputText bytes(input);
            bytes.At(0);
            const std::size_t end = detail::FindValueEnd(bytes, 1, c.open, 1000);
            EXPECT_EQ(end, c.end == detail::kNoValueEnd ? c.end : c.end + 1)
                << c.name << ", pieces of " << piece;
        }
    }
    // Past its limit the scan stops.
    std::size_t offset = 0;
    const std::string longArray = "[" + std::string(5000, '1') + "]";
    const ChunkedInput input = testing::Pieces(longArray, 64, offset, false);
    detail::InputText bytes(input);
    EXPECT_EQ(detail::FindValueEnd(bytes, 1, '[', 1000), detail::kNoValueEnd);
}

}  // namespace
}  // namespace tamo::tool
