#pragma once

#include <cstddef>
#include <string>

#include "model/Note.h"
#include "model/PlanPolygon.h"

namespace tamo::tool::detail {

// Watches a GeoJSON input's coordinates as its polygons are read, to tell one in longitude and
// latitude (RFC 7946's, in degrees) that is about to be read as millimetres: every x within
// ±180 and every y within ±90. Only an input given without --units is asked about; a plan in
// millimetres that small is possible too, so the note says "look like". O(1) memory.
class DegreeCheck {
public:
    static constexpr double kMaxLongitude = 180.0;
    static constexpr double kMaxLatitude = 90.0;

    void Add(const PlanPolygon& polygon);

    // At least one vertex, and every one within the bounds.
    bool LooksLikeDegrees() const { return m_vertices > 0 && m_inside; }

    // The note (looks-like-degrees) about `source`.
    static Note DegreesNote(const std::string& source);

private:
    std::size_t m_vertices = 0;
    bool m_inside = true;
};

}  // namespace tamo::tool::detail
