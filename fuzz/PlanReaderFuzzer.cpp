// tamo-polygon's reader on arbitrary text: plans and GeoJSON as the tool reads them, each polygon
// read then analysed (the library on the stand-in) and written to both reports.
//
// Bad input must end as an InputError whose message is one printable line naming the source;
// a document the reader takes must be JSON that nlohmann's own parser reads as the same value;
// the streaming reader, fed in pieces whose size the input chooses, must take what the reader of
// the whole document takes and hand on the same polygons and notes, and refuse the rest;
// everything the reader hands on keeps within the coordinate limit; the JSON report must be
// JSON. Any other exception escapes and counts as a crash.

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "FuzzSupport.h"
#include "analysis/Analysis.h"
#include "readers/Plan.h"
#include "text/Text.h"
#include "views/ReportWriter.h"

namespace tamo::fuzz {
namespace {

const std::string kSource = "fuzz-input.json";

void CheckMessage(const std::string& message) {
    TAMO_FUZZ_CHECK(message.rfind(kSource + ":", 0) == 0);
    TAMO_FUZZ_CHECK(message.find('\n') == std::string::npos);
    TAMO_FUZZ_CHECK(tool::PrintableText(message) == message);
}

void CheckPolygon(const tool::PlanPolygon& polygon) {
    for (const tool::PlanLoop& loop : polygon.loops) {
        for (const tool::PlanVertex& vertex : loop.vertices) {
            TAMO_FUZZ_CHECK(std::isfinite(vertex.x) && std::isfinite(vertex.y));
            TAMO_FUZZ_CHECK(std::fabs(vertex.x) <= tool::kMaxCoordinate);
            TAMO_FUZZ_CHECK(std::fabs(vertex.y) <= tool::kMaxCoordinate);
            TAMO_FUZZ_CHECK(std::isfinite(vertex.bulge));
        }
    }
}

bool Same(const tool::PlanPolygon& a, const tool::PlanPolygon& b) {
    if (a.name != b.name || a.loops.size() != b.loops.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.loops.size(); ++i) {
        const auto& va = a.loops[i].vertices;
        const auto& vb = b.loops[i].vertices;
        if (a.loops[i].closed != b.loops[i].closed || va.size() != vb.size()) {
            return false;
        }
        for (std::size_t k = 0; k < va.size(); ++k) {
            if (va[k].x != vb[k].x || va[k].y != vb[k].y || va[k].bulge != vb[k].bulge) {
                return false;
            }
        }
    }
    return true;
}

struct Reading {
    std::vector<tool::PlanPolygon> polygons;
    std::vector<std::string> notes;
    bool failed = false;
};

// The streaming reader on `text` in pieces of `piece` bytes, holding at most `held` bytes of
// features before the format is known (and reading again beyond).
Reading Stream(const std::string& text, std::size_t piece, std::size_t held) {
    Reading reading;
    std::size_t offset = 0;
    tool::ChunkedInput input;
    input.read = [&](char* buffer, std::size_t size) {
        const std::size_t n = std::min({size, piece, text.size() - offset});
        text.copy(buffer, n, offset);
        offset += n;
        return n;
    };
    input.rewind = [&] {
        offset = 0;
        return true;
    };
    tool::ReadOptions options;
    options.maxHeldFeatureBytes = held;
    try {
        const std::size_t count = tool::ReadPolygons(
            input, kSource,
            [&](tool::PlanPolygon&& polygon) { reading.polygons.push_back(std::move(polygon)); },
            [&](const std::string& note) { reading.notes.push_back(note); }, options);
        TAMO_FUZZ_CHECK(count == reading.polygons.size());
    } catch (const tool::InputError& error) {
        CheckMessage(error.what());
        reading.failed = true;
    }
    return reading;
}

}  // namespace
}  // namespace tamo::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tamo;
    using namespace tamo::fuzz;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::ostringstream textReport;
    std::ostringstream jsonReport;
    const auto textWriter = tool::MakeTextWriter(textReport);
    const auto jsonWriter = tool::MakeJsonWriter(jsonReport, "0.0.0-fuzz");
    // The first byte chooses the pieces and the bound of held features.
    const std::size_t piece = size == 0 ? 1 : 1 + data[0] % 64;
    const std::size_t held = size == 0 ? 0 : std::size_t{16} * (data[0] / 64);
    const Reading streamed = Stream(text, piece, held);
    std::vector<tool::PlanPolygon> whole;
    std::vector<std::string> wholeNotes;
    bool wholeFailed = false;
    std::size_t visited = 0;
    try {
        const nlohmann::json document = tool::ParseJson(text, kSource);
        // The reader is stricter than JSON (no duplicate keys, a depth limit), never laxer.
        TAMO_FUZZ_CHECK(nlohmann::json::accept(text));
        TAMO_FUZZ_CHECK(nlohmann::json::parse(text) == document);
        const std::size_t count = tool::ForEachPolygon(
            document, kSource,
            [&](tool::PlanPolygon&& polygon) {
                CheckPolygon(polygon);
                whole.push_back(polygon);
                try {
                    const tool::PolygonReport report =
                        tool::Analyse(polygon, kSource, static_cast<int>(visited));
                    textWriter->Add(report);
                    jsonWriter->Add(report);
                } catch (const tool::InputError&) {
                    TAMO_FUZZ_CHECK(!"Analyse throws no InputError");
                } catch (const std::runtime_error&) {
                    // The platform did not take the shape, as Analyse allows.
                }
                ++visited;
            },
            [&](const tool::Note& note) {
                wholeNotes.push_back(note.Line());
                textWriter->AddNote(note);
                jsonWriter->AddNote(note);
            });
        TAMO_FUZZ_CHECK(count == visited);
    } catch (const tool::InputError& error) {
        CheckMessage(error.what());
        wholeFailed = true;
    }
    TAMO_FUZZ_CHECK(streamed.failed == wholeFailed);
    if (!wholeFailed) {
        TAMO_FUZZ_CHECK(streamed.polygons.size() == whole.size());
        for (std::size_t i = 0; i < whole.size(); ++i) {
            TAMO_FUZZ_CHECK(Same(streamed.polygons[i], whole[i]));
        }
        TAMO_FUZZ_CHECK(streamed.notes == wholeNotes);
    }
    textWriter->Finish();
    jsonWriter->Finish();
    TAMO_FUZZ_CHECK(nlohmann::json::accept(jsonReport.str()));
    return 0;
}
