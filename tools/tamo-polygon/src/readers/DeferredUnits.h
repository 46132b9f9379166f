#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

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

// Where the reading thread keeps the units' bytes it cuts out: in blocks of kBlockBytes, each
// let go of when the last unit in it has been read, on the thread that read it, so that the
// reading thread makes one allocation a block rather than one a unit, and no thread gives
// back memory another is taking from the same place unit by unit. A unit larger than a block
// has one of its own.
class UnitStore {
public:
    static constexpr std::size_t kBlockBytes = std::size_t{1} << 20;

    // A copy of `bytes`, kept as long as the pointer is.
    std::shared_ptr<const char> Keep(std::string_view bytes);

private:
    std::shared_ptr<char> m_block;
    std::size_t m_used = 0;
    std::size_t m_capacity = 0;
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
