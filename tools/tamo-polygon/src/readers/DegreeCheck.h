#pragma once

#include <atomic>
#include <cstddef>
#include <string>

#include "model/Note.h"
#include "model/PlanPolygon.h"

namespace tamo::tool::detail {

// Watches a GeoJSON input's coordinates as its polygons are read, to tell one in longitude and
// latitude (RFC 7946's, in degrees) that is about to be read as millimetres: every x within
// ±180 and every y within ±90. Only an input given without --units is asked about; a plan in
// millimetres that small is possible too, so the note says "look like". O(1) memory.
//
// Add may be called from several threads at once (the features of one input read on several);
// what they add is seen by a LooksLikeDegrees that is ordered after them (a lock, a join).
class DegreeCheck {
public:
    static constexpr double kMaxLongitude = 180.0;
    static constexpr double kMaxLatitude = 90.0;

    void Add(const PlanPolygon& polygon);

    // At least one vertex, and every one within the bounds.
    bool LooksLikeDegrees() const {
        return m_anyVertex.load(std::memory_order_relaxed) &&
               !m_outside.load(std::memory_order_relaxed);
    }

    // The note (looks-like-degrees) about `source`.
    static Note DegreesNote(const std::string& source);

private:
    std::atomic<bool> m_anyVertex{false};
    std::atomic<bool> m_outside{false};
};

}  // namespace tamo::tool::detail
