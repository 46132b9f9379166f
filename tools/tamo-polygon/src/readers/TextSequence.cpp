#include "readers/TextSequence.h"

#include <algorithm>
#include <utility>

#include "readers/GeoJson.h"
#include "readers/JsonValues.h"

namespace tamo::tool::detail {

namespace {

bool IsSpace(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

}  // namespace

// The checks a record's document passes before it is read as a feature: those that the first
// record, read as a document of its own, has passed on its way.
std::size_t VisitSequenceRecord(const Dom& record, std::size_t line, std::size_t index,
                                InputContext& context, const PolygonVisitor& visit,
                                const NoteSink& note) {
    const std::string name = "feature " + std::to_string(index);
    const Place place(context.source, "line " + std::to_string(line) + ": " + name,
                      context.options.unitInMillimetres);
    const auto type = record.is_object() ? record.find("type") : record.end();
    if (type == record.end() || !type->is_string() ||
        GeoJsonTypes().count(type->get<std::string>()) == 0) {
        place.Fail("a record is a GeoJSON Feature or geometry, not " + Shown(record));
    }
    if (*type == "FeatureCollection") {
        place.Fail(kSequenceRecords);
    }
    if (record.contains("polygons")) {
        place.Fail(kBothFormats);
    }
    const PolygonVisitor watched = [&](PlanPolygon&& polygon) {
        context.degrees.Add(polygon);
        visit(std::move(polygon));
    };
    return VisitFeatureOrGeometry(record, name, place, watched, note, context.options.nameProperty);
}

namespace {

// Where the records are cut, and how they are handed on.
class Cutter {
public:
    Cutter(InputText& text, const std::shared_ptr<InputContext>& context,
           const PolygonVisitor& visit, const NoteSink& note, const DeferSink& defer)
        : m_text(text), m_context(context), m_visit(visit), m_note(note), m_defer(defer) {}

    // Records that end at a line feed, the first of them on `line`.
    void Lines(std::size_t at, std::size_t line) {
        for (;; ++line) {
            m_text.Release(at);
            if (m_text.At(at) < 0) {
                return;
            }
            const std::size_t end = m_text.Find('\n', at);
            const bool separated = m_text.At(at) == kRecordSeparator;
            Record(at + (separated ? 1 : 0), end, line, separated ? 2 : 1);
            at = end + 1;
        }
    }

    // Records that begin at a record separator, the first at `at`.
    void Separated(std::size_t at) {
        auto [line, column] = m_text.Position(at);
        for (;;) {
            m_text.Release(at);
            if (m_text.At(at) < 0) {
                return;
            }
            const std::size_t end = m_text.Find(static_cast<char>(kRecordSeparator), at + 1);
            Record(at + 1, end, line, column + 1);
            // The place of the next separator, from the line feeds of this record.
            for (std::size_t i = at; i < end; ++i) {
                if (m_text.At(i) == '\n') {
                    ++line;
                    column = 1;
                } else {
                    ++column;
                }
            }
            at = end;
        }
    }

    std::size_t Count() const { return m_count; }

private:
    void Record(std::size_t first, std::size_t end, std::size_t line, std::size_t column) {
        std::size_t i = first;
        while (i < end && IsSpace(m_text.At(i))) {
            ++i;
        }
        if (i == end) {
            return;  // a blank line
        }
        UnitBytes unit;
        unit.kind = UnitKind::kSequenceRecord;
        unit.bytes = m_store.Keep(m_text.Ahead(first).substr(0, end - first));
        unit.size = end - first;
        unit.line = line;
        unit.column = column;
        unit.index = m_index++;
        if (!m_defer) {
            m_count += ReadUnit(unit, *m_context, m_visit, m_note);
            return;
        }
        m_defer(DeferUnit(std::move(unit), m_context));
    }

    InputText& m_text;
    UnitStore m_store;
    const std::shared_ptr<InputContext>& m_context;
    const PolygonVisitor& m_visit;
    const NoteSink& m_note;
    const DeferSink& m_defer;
    std::size_t m_index = 1;  // the first record is the reader's document
    std::size_t m_count = 0;
};

}  // namespace

std::size_t ReadSequence(InputText& text, const JsonReader& reader,
                         const std::shared_ptr<InputContext>& context, const PolygonVisitor& visit,
                         const NoteSink& note, const DeferSink& defer) {
    std::size_t count =
        VisitSequenceRecord(reader.Top(), reader.DocumentLine(), 0, *context, visit, note);
    Cutter cutter(text, context, visit, note, defer);
    if (reader.SequenceFound() == JsonReader::Sequence::kLines) {
        cutter.Lines(reader.SequenceRest(), reader.DocumentLine() + 1);
    } else {
        cutter.Separated(reader.SequenceRest());
    }
    NoteDegrees(context, note, defer);
    return count + cutter.Count();
}

}  // namespace tamo::tool::detail
