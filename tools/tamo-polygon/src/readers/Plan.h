#pragma once

#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "io/ChunkedInput.h"
#include "model/PlanPolygon.h"
#include "readers/DeferredRead.h"

namespace tamo::tool {

enum class InputFormat { kPlan, kGeoJson };

// The deepest nesting of arrays and objects the reader takes: a plan needs 5 levels, GeoJSON 7
// (a MultiPolygon in a Feature in a FeatureCollection), so anything near this is no drawing.
inline constexpr std::size_t kMaxJsonDepth = 256;

// While the format is unknown (GeoJSON whose "type" comes after its "features", as a writer that
// sorts keys puts it), the features read are held up to this many bytes of their text. Beyond
// it, an input that can be rewound is read a second time once the format is known; any other is
// refused.
inline constexpr std::size_t kMaxHeldFeatureBytes = std::size_t{16} << 20;

struct ReadOptions {
    // How features are named: by this member of their "properties" (a string, or a number as
    // written), else by their "id", else "feature N".
    std::string nameProperty = "name";
    std::size_t maxHeldFeatureBytes = kMaxHeldFeatureBytes;
    // Millimetres per coordinate unit (finite, > 0): coordinates are scaled by it before they are
    // checked against kMaxCoordinate. A plan's "units" ("mm" or none) does not change it.
    double unitInMillimetres = 1.0;
    // The unit was given (--units): GeoJSON whose coordinates look like degrees is then not
    // noted (DegreeCheck).
    bool unitGiven = false;
};

// Parses JSON text (UTF-8, an optional byte order mark) into a document. Refused, as an
// InputError "SOURCE:LINE:COLUMN: ..." whose place is the first byte of the token at fault:
//   - malformed JSON, a number beyond double's range ("malformed JSON: ...");
//   - an array or object nested deeper than kMaxJsonDepth, before anything of it is kept;
//   - an object with the same key twice, wherever it is (the format leaves open which one
//     counts, so the reader takes neither);
//   - anything but white space after the document, a NUL byte included.
// The document is built without recursion, so its depth costs no stack. ReadPolygons refuses
// the same and reads without the whole document; this is its reference.
nlohmann::json ParseJson(const std::string& text, const std::string& source);

// Tells a plan ({"polygons": [...]}) from GeoJSON (an object whose "type" is a GeoJSON type). An
// object with both is refused: which one it is would depend on the order of its keys.
InputFormat DetectFormat(const nlohmann::json& document, const std::string& source);

// Reads the polygons of a parsed document one at a time and hands each to `visit`, so that only
// one polygon's copy exists beside the document. Throws InputError at the first polygon that does
// not fit the format, before visiting it. `note` may be empty. Returns the number visited.
std::size_t ForEachPolygon(const nlohmann::json& document, const std::string& source,
                           const PolygonVisitor& visit, const NoteSink& note,
                           const ReadOptions& options = {});

// Reads a plan or GeoJSON as it arrives and hands each polygon to `visit` (and each note to
// `note`, which may be empty) as soon as it has been read and checked, in the order of the input:
// memory holds one polygon's document (a feature's, a plan polygon's), never the file's. A
// GeoJSON Feature or bare geometry at the top is one such unit and held whole. Refuses what
// ParseJson and ForEachPolygon refuse, with their messages, at the first fault in the input;
// polygons before the fault have been handed on by then.
//
// A GeoJSON text sequence (readers/TextSequence.h: a Feature or geometry on its first line and
// more lines after it, or an input led by a record separator) is read record by record. Where
// `defer` is given, each record but the first is cut out here and handed to it to be read
// (DeferredRead), the note on degrees last; otherwise each is read in its place. Returns the
// number of polygons visited here, the deferred reads' not counted.
std::size_t ReadPolygons(const ChunkedInput& input, const std::string& source,
                         const PolygonVisitor& visit, const NoteSink& note,
                         const ReadOptions& options = {}, const DeferSink& defer = {});
// The same for text in memory.
std::size_t ReadPolygons(const std::string& text, const std::string& source,
                         const PolygonVisitor& visit, const NoteSink& note,
                         const ReadOptions& options = {}, const DeferSink& defer = {});

}  // namespace tamo::tool
