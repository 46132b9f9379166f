#include "readers/DegreeCheck.h"

#include <cmath>

namespace tamo::tool::detail {

void DegreeCheck::Add(const PlanPolygon& polygon) {
    if (m_outside.load(std::memory_order_relaxed)) {
        return;
    }
    for (const PlanLoop& loop : polygon.loops) {
        for (const PlanVertex& v : loop.vertices) {
            if (!(std::fabs(v.x) <= kMaxLongitude) || !(std::fabs(v.y) <= kMaxLatitude)) {
                m_outside.store(true, std::memory_order_relaxed);
                return;
            }
        }
        if (!loop.vertices.empty() && !m_anyVertex.load(std::memory_order_relaxed)) {
            m_anyVertex.store(true, std::memory_order_relaxed);
        }
    }
}

Note DegreeCheck::DegreesNote(const std::string& source) {
    // No unit turns degrees into lengths (a degree of longitude shrinks towards the poles), so
    // the note points to projecting rather than to --units alone.
    return {MessageCode::kLooksLikeDegrees, source, "",
            "every coordinate lies within +-180 and +-90, so they look like longitude and "
            "latitude in degrees, which are read as millimetres; no --units makes degrees "
            "lengths: project the file first (ogr2ogr -t_srs EPSG:326NN projected.geojson " +
                source + ", NN the UTM zone, gives metres) and read that with --units m"};
}

}  // namespace tamo::tool::detail
