/*
 * Copies units of JSON input into shared blocks and later parses each copy into polygons, on the
 * spot or through a DeferredRead run elsewhere. A deferred read holds shares in its block and in
 * the input's context, so both outlast the reading thread's use of them. The reads of one input
 * meet in the context's degree check, whose note is right only after all of them have run.
 */
#include "readers/DeferredUnits.h"

#include <algorithm>
#include <utility>

#include "readers/GeoJson.h"
#include "readers/InputText.h"
#include "readers/JsonReader.h"
#include "readers/PlanFormat.h"
#include "readers/TextSequence.h"

namespace tamo::tool::detail {

std::shared_ptr<const char> UnitStore::Keep(std::string_view bytes) {
    // m_used never exceeds m_capacity, so the subtraction can't wrap. With 576 bytes left, a
    // 600-byte unit opens a new block and the tail stays unused.
    if (m_capacity - m_used < bytes.size()) {
        m_capacity = std::max(kBlockBytes, bytes.size());
        // The array deleter is needed because shared_ptr<char> would otherwise call plain delete
        // on a new[] block. Replacing m_block drops only the store's share; units in the old block
        // keep it alive.
        m_block = std::shared_ptr<char>(new char[m_capacity], std::default_delete<char[]>());
        m_used = 0;
    }
    char* const kept = m_block.get() + m_used;
    std::copy(bytes.begin(), bytes.end(), kept);
    m_used += bytes.size();
    // Points at the unit but shares ownership of the whole block.
    return std::shared_ptr<const char>(m_block, kept);
}

std::size_t ReadUnit(const UnitBytes& unit, InputContext& context, const PolygonVisitor& visit,
                     const NoteSink& note) {
    InputText text(std::string(unit.bytes.get(), unit.size));
    // Origin and depth are set before Read, so that positions count from the unit's place in the
    // file, not from the start of the copy.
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
        // Checked before the move, which may leave the polygon without its loops.
        context.degrees.Add(polygon);
        visit(std::move(polygon));
    };
    return VisitCollectionFeature(value, unit.index,
                                  Place(context.source, "", context.options.unitInMillimetres),
                                  watched, note, context.options.nameProperty);
}

namespace {

// Drops ReadUnit's count to fit the Reader signature.
void ReadDeferred(const UnitBytes& unit, InputContext& context, const PolygonVisitor& visit,
                  const NoteSink& note) {
    ReadUnit(unit, context, visit, note);
}

void NoteDegreesOf(const UnitBytes&, InputContext& context, const PolygonVisitor&,
                   const NoteSink& note) {
    if (!context.options.unitGiven && context.degrees.LooksLikeDegrees()) {
        note(DegreeCheck::DegreesNote(context.source));
    }
}

}  // namespace

DeferredRead DeferUnit(UnitBytes&& unit, const std::shared_ptr<InputContext>& context) {
    DeferredRead read;
    read.reader = ReadDeferred;
    read.unit = std::move(unit);
    read.context = context;
    return read;
}

void NoteDegrees(const std::shared_ptr<InputContext>& context, const NoteSink& note,
                 const DeferSink& defer) {
    if (!defer) {
        // NoteDegreesOf uses neither unit nor visitor, so empty ones do. On this path the caller
        // must already have read every unit.
        NoteDegreesOf(UnitBytes(), *context, PolygonVisitor(), note);
        return;
    }
    DeferredRead last;
    last.reader = NoteDegreesOf;
    last.context = context;
    // The check's flags are relaxed atomics, so it is the taker's ordering that makes the earlier
    // reads' results visible here.
    last.afterThoseBefore = true;
    defer(std::move(last));
}

}  // namespace tamo::tool::detail
