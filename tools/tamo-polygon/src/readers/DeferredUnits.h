#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "model/PlanPolygon.h"
#include "readers/DeferredRead.h"
#include "readers/DegreeCheck.h"
#include "readers/Plan.h"

// The units of a JSON input (a plan's polygon, a FeatureCollection's feature, a text sequence's
// record) as the reading thread cuts them out, and their reading on whichever thread takes them:
// the same conversion as the streamed reader's, from a copy of the unit's bytes.
namespace tamo::tool::detail {

// A unit larger than this is read on the reading thread, as without deferring: its scan holds
// its bytes, and the bound keeps a malformed input (a quote left out, which turns the strings
// inside out) from holding the whole of it.
inline constexpr std::size_t kMaxDeferredBytes = std::size_t{16} << 20;

// What the deferred reads of one input share.
struct InputContext {
    std::string source;
    ReadOptions options;
    DegreeCheck degrees;  // of a GeoJSON input's polygons, however read
};

enum class UnitKind { kPlanPolygon, kFeature, kSequenceRecord };

// A unit's bytes and where they were: the line and column of the first, the nesting they stand
// at (0 for a record, 2 for an element of a top object's array), and the unit's index among its
// kind.
struct UnitBytes {
    UnitKind kind = UnitKind::kFeature;
    std::string bytes;
    std::size_t line = 1;
    std::size_t column = 1;
    std::size_t depth = 0;
    std::size_t index = 0;
};

// Parses the unit as the streamed reader would and converts it (ReadPlanPolygon,
// VisitCollectionFeature, a sequence's record), throwing InputError with the place in the file;
// returns the number of polygons visited. A GeoJSON unit's polygons go through the context's
// degree check.
std::size_t ReadUnit(const UnitBytes& unit, InputContext& context, const PolygonVisitor& visit,
                     const NoteSink& note);

// The unit as a deferred read, which keeps it and the context.
DeferredRead DeferUnit(UnitBytes&& unit, const std::shared_ptr<InputContext>& context);

// The note on degrees for the whole input, once all of its units are read: handed to `defer`
// to come after them, or given to `note` now where there is no `defer`.
void NoteDegrees(const std::shared_ptr<InputContext>& context, const NoteSink& note,
                 const DeferSink& defer);

}  // namespace tamo::tool::detail
