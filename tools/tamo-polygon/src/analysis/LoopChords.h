#pragma once

#include <string>

#include <boost/geometry/geometries/box.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>

#include "BrelMathInterface/Vector2d.h"

namespace tamo::tool {

// A closed loop as the validity check sees it (analysis/Validity.h): one Boost.Geometry ring of
// chords, its points along the loop's curves, run clockwise and closed as Boost.Geometry's
// polygons are.
using ChordPoint = boost::geometry::model::d2::point_xy<double>;
using ChordPolygon = boost::geometry::model::polygon<ChordPoint>;
using ChordBox = boost::geometry::model::box<ChordPoint>;

inline brel::Vector2d ToVector(const ChordPoint& point) {
    return brel::Vector2d(point.x(), point.y());
}

// A loop as the problems' sentences name it.
inline std::string LoopName(int index) {
    return index == 0 ? "the outline (loop 0)" : "loop " + std::to_string(index);
}

}  // namespace tamo::tool
