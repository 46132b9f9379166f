#include "readers/DeferredUnits.h"

#include <utility>

#include "readers/GeoJson.h"
#include "readers/InputText.h"
#include "readers/JsonReader.h"
#include "readers/PlanFormat.h"
#include "readers/TextSequence.h"

namespace tamo::tool::detail {

std::size_t ReadUnit(const UnitBytes& unit, InputContext& context, const PolygonVisitor& visit,
                     const NoteSink& note) {
    InputText text(unit.bytes);
    text.SetOrigin(unit.line, unit.column);
    JsonReader reader(text, context.source, true, nullptr, nullptr, context.options);
    reader.SetDepth(unit.depth);
    reader.Read();
    const Dom& value = reader.Document();
    if (unit.kind == UnitKind::kPlanPolygon) {
        visit(ReadPlanPolygon(value, unit.index,
                              Place(context.source, "", context.options.unitInMillimetres)));
        return 1;
    }
    if (unit.kind == UnitKind::kSequenceRecord) {
        return VisitSequenceRecord(value, unit.line, unit.index, context, visit, note);
    }
    const PolygonVisitor watched = [&](PlanPolygon&& polygon) {
        context.degrees.Add(polygon);
        visit(std::move(polygon));
    };
    return VisitCollectionFeature(value, unit.index,
                                  Place(context.source, "", context.options.unitInMillimetres),
                                  watched, note, context.options.nameProperty);
}

DeferredRead DeferUnit(UnitBytes&& unit, const std::shared_ptr<InputContext>& context) {
    DeferredRead read;
    read.size = unit.bytes.size();
    read.read = [unit = std::move(unit), context](const PolygonVisitor& visit,
                                                  const NoteSink& note) {
        ReadUnit(unit, *context, visit, note);
    };
    return read;
}

void NoteDegrees(const std::shared_ptr<InputContext>& context, const NoteSink& note,
                 const DeferSink& defer) {
    const auto noteDegrees = [context](const PolygonVisitor&, const NoteSink& sink) {
        if (!context->options.unitGiven && context->degrees.LooksLikeDegrees()) {
            sink(DegreeCheck::DegreesNote(context->source));
        }
    };
    if (!defer) {
        noteDegrees(PolygonVisitor(), note);
        return;
    }
    DeferredRead last;
    last.read = noteDegrees;
    last.afterThoseBefore = true;
    defer(std::move(last));
}

}  // namespace tamo::tool::detail
