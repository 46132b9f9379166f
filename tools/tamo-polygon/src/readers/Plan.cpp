/*
 * Decides whether a JSON input is a plan or GeoJSON and passes its polygons to the caller's
 * visitor. A parsed document is copied into the reader's own type and walked by the code for its
 * format; a text goes through JsonReader, which finds the format as it reads and may need a second
 * pass. GeoJSON polygons also feed a degree check, whose note waits until the reading is done.
 */
#include "readers/Plan.h"

#include <memory>

#include "readers/DeferredUnits.h"
#include "readers/DegreeCheck.h"
#include "readers/GeoJson.h"
#include "readers/InputText.h"
#include "readers/JsonReader.h"
#include "readers/JsonValues.h"
#include "readers/PlanFormat.h"
#include "readers/TextSequence.h"

// The reader's front: which format a document is, and the two ways of reading one, a parsed
// document's polygons (ForEachPolygon) and the streamed read (ReadPolygons). ParseJson is with
// the JsonReader that it runs.
namespace tamo::tool {

InputFormat DetectFormat(const nlohmann::json& document, const std::string& source) {
    const auto type = document.is_object() ? document.find("type") : document.end();
    // A "type" that is not a string, or names no GeoJSON type, counts as none here, so a plan with
    // such a member is still taken as a plan.
    const bool geoJson = document.is_object() && type != document.end() && type->is_string() &&
                         detail::GeoJsonTypes().count(type->get<std::string>()) != 0;
    if (document.is_object() && document.contains("polygons")) {
        if (geoJson) {
            throw InputError(source + ": " + detail::kBothFormats);
        }
        return InputFormat::kPlan;
    }
    if (geoJson) {
        return InputFormat::kGeoJson;
    }
    throw InputError(source + ": " + detail::kNeitherFormat);
}

std::size_t ForEachPolygon(const nlohmann::json& document, const std::string& source,
                           const PolygonVisitor& visit, const NoteSink& note,
                           const ReadOptions& options) {
    const detail::Place file(source, "", options.unitInMillimetres);
    // Comes before the copy, so that a document of both formats or neither is refused without
    // being converted.
    const InputFormat format = DetectFormat(document, source);
    const detail::Dom dom = detail::Converted<detail::Dom>(document);
    if (format == InputFormat::kPlan) {
        return detail::ForEachPlanPolygon(dom, file, visit);
    }
    detail::DegreeCheck degrees;
    const PolygonVisitor watched = [&](PlanPolygon&& polygon) {
        // The check looks at the polygon first, because visit may move its contents away.
        degrees.Add(polygon);
        visit(std::move(polygon));
    };
    const std::size_t count =
        detail::ForEachGeoJsonPolygon(dom, file, watched, note, options.nameProperty);
    // The verdict needs the whole document, so the visitor has had every polygon before this note
    // comes. A unit given by the caller silences it.
    if (note && !options.unitGiven && degrees.LooksLikeDegrees()) {
        note(detail::DegreeCheck::DegreesNote(source));
    }
    return count;
}

std::size_t ReadPolygons(const ChunkedInput& input, const std::string& source,
                         const PolygonVisitor& visit, const NoteSink& note,
                         const ReadOptions& options, const DeferSink& defer) {
    detail::InputText text(input);
    const NoteSink ignore = [](const Note&) {};
    // An empty sink is replaced by one that does nothing, so that the reader can call it without
    // asking. The reader keeps the address, and both sinks outlive it.
    const NoteSink& notes = note ? note : ignore;
    // Shared by both readings, so that the degree check sees the polygons of the first together
    // with those of the second.
    auto context = std::make_shared<detail::InputContext>();
    context->source = source;
    context->options = options;
    const PolygonVisitor watched = [&](PlanPolygon&& polygon) {
        context->degrees.Add(polygon);
        visit(std::move(polygon));
    };
    // Once the input is read: the note on coordinates that look like degrees, for GeoJSON.
    const auto noteDegrees = [&](bool geoJson) {
        if (geoJson) {
            detail::NoteDegrees(context, notes, defer);
        }
    };
    std::size_t count = 0;
    {
        detail::JsonReader reader(text, source, false, &watched, &notes, options);
        // Only an input that has a rewind may leave features to a second reading; the call to
        // rewind below relies on this.
        if (input.rewind) {
            reader.AllowReadingAgain();
        }
        if (defer) {
            reader.DeferUnits(defer, context);
        }
        reader.Read();
        // Read has stopped after the first record, and ReadSequence carries on in the same text,
        // so FinishTop is not called on this path.
        if (reader.SequenceFound() != detail::JsonReader::Sequence::kNone) {
            return detail::ReadSequence(text, reader, context, visit, notes, defer);
        }
        const bool done = reader.FinishTop();
        count = reader.Count();
        if (done) {
            noteDegrees(reader.IsGeoJson());
            return count;
        }
    }
    // The first reader is already destroyed, and with it the values it held. The source goes back
    // to its start before the text is restarted, because the second reader begins at the first
    // byte again.
    if (!input.rewind()) {
        throw InputError(source + ": cannot read the input a second time");
    }
    text.Restart();
    detail::JsonReader again(text, source, false, &watched, &notes, options);
    if (defer) {
        again.DeferUnits(defer, context);
    }
    // With the format known from the start, this reader need not hold features back until it meets
    // the top object's type.
    again.KnowCollection();
    again.Read();
    again.FinishTop();
    noteDegrees(true);
    return count + again.Count();
}

std::size_t ReadPolygons(const std::string& text, const std::string& source,
                         const PolygonVisitor& visit, const NoteSink& note,
                         const ReadOptions& options, const DeferSink& defer) {
    std::size_t offset = 0;
    // Wrapped as a ChunkedInput, a string in memory takes the same streamed path as other inputs.
    return ReadPolygons(detail::TextInput(text, offset), source, visit, note, options, defer);
}

}  // namespace tamo::tool
