// tamo-polygon's reader on arbitrary text: plans and GeoJSON as the tool reads them, each polygon
// read then analysed (the library on the stand-in) and written to both reports.
//
// Bad input must end as an InputError whose message is one printable line naming the source;
// a document the reader takes must be JSON that nlohmann's own parser reads as the same value;
// everything the reader hands on keeps within the coordinate limit; the JSON report must be
// JSON. Any other exception escapes and counts as a crash.

#include <cstdint>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "Analysis.h"
#include "FuzzSupport.h"
#include "Plan.h"
#include "ReportWriter.h"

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
            [&](const std::string& note) {
                textWriter->AddNote(note);
                jsonWriter->AddNote(note);
            });
        TAMO_FUZZ_CHECK(count == visited);
    } catch (const tool::InputError& error) {
        CheckMessage(error.what());
    }
    textWriter->Finish();
    jsonWriter->Finish();
    TAMO_FUZZ_CHECK(nlohmann::json::accept(jsonReport.str()));
    return 0;
}
