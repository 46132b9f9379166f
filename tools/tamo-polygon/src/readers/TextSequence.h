#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "model/PlanPolygon.h"
#include "readers/DeferredRead.h"
#include "readers/DeferredUnits.h"
#include "readers/InputText.h"
#include "readers/JsonReader.h"
#include "readers/Plan.h"

// GeoJSON text sequences (RFC 8142), as the tool reads them: one GeoJSON text a record, each a
// Feature or a bare geometry (a Polygon, a MultiPolygon; the other geometries skipped with a
// note, as in a FeatureCollection), never a FeatureCollection. Records end at a line feed: one
// record a line (newline-delimited GeoJSON), a record separator (0x1E) before it taken and
// dropped, blank lines skipped. An input whose first byte (after a byte order mark) is a record
// separator has its records end at the next one instead, so that a record may span lines.
//
// The record at `index` (from 0, blank lines not counted) is read as the FeatureCollection's
// feature at `index` is: named by its property, else its "id", else "feature N"; its place in
// a message or note is "line L: feature N" (L its first line), and malformed JSON is told at its
// line and column in the file.
namespace tamo::tool::detail {

inline constexpr int kRecordSeparator = 0x1E;

// What a record that is no Feature or geometry is told.
inline constexpr const char* kSequenceRecords =
    "a GeoJSON text sequence holds one Feature or geometry a record, never a FeatureCollection";

// Reads the records of the sequence `reader` found, its document the first: hands each record
// after the first to `defer` (or reads it in place where `defer` is empty), cut on this thread,
// and the note on degrees last. Returns the polygons visited here (the deferred ones are not
// counted).
std::size_t ReadSequence(InputText& text, const JsonReader& reader,
                         const std::shared_ptr<InputContext>& context, const PolygonVisitor& visit,
                         const NoteSink& note, const DeferSink& defer);

// One record's document, whose first line is `line`: checked to be a Feature or a geometry and
// converted; returns the number of polygons visited.
std::size_t VisitSequenceRecord(const Dom& record, std::size_t line, std::size_t index,
                                InputContext& context, const PolygonVisitor& visit,
                                const NoteSink& note);

}  // namespace tamo::tool::detail
