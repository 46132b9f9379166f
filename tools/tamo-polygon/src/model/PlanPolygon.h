#pragma once

#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/Note.h"

// The polygon model that every stage of the tool shares: what a reader makes of its input, what
// loop building gives, what the analysis asks the library about and what the views draw.
namespace tamo::tool {

// Bad input of any kind (unreadable file, malformed JSON, a plan that does not fit the format).
// The message is one line, ready for stderr, and names the file and the place in it.
class InputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The largest coordinate the tool accepts, in millimetres: a kilometre-scale site is 1e6 mm, so
// anything beyond this is a unit mistake or garbage, and would swamp every tolerance anyway.
inline constexpr double kMaxCoordinate = 1e9;

// The largest bulge (tan(sweep / 4)) the tool accepts: 1000 already sweeps 359.8 degrees; beyond
// that the number is not drawing data.
inline constexpr double kMaxBulge = 1e3;

// The most vertices a loop may have, in any input format: far beyond any plan, and refusing more
// keeps the memory a loop costs bounded (as read and through the analysis).
inline constexpr std::size_t kMaxLoopVertices = 1'000'000;

// One vertex of a loop. `bulge` bends the edge to the next vertex: tan(sweep / 4), 0 straight.
struct PlanVertex {
    double x = 0.0;
    double y = 0.0;
    double bulge = 0.0;
};

// A closed loop has one edge per vertex, the last one running back to the first vertex; an open
// loop (a sketched chain) has one edge fewer.
struct PlanLoop {
    bool closed = true;
    std::vector<PlanVertex> vertices;

    int EdgeCount() const {
        const int n = static_cast<int>(vertices.size());
        return closed ? n : n - 1;
    }
};

struct PlanPolygon {
    std::string name;
    std::vector<PlanLoop> loops;
    // The drawing's layer (DXF); empty for plans and GeoJSON. Initialised here, so that a polygon
    // written as {name, loops} needs none.
    std::string layer = {};
};

using PolygonVisitor = std::function<void(PlanPolygon&&)>;

}  // namespace tamo::tool
