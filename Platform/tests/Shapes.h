#pragma once

// Loops and polygons built from vertex lists, and the platform tolerances held for a scope:
// fixtures for tests of the platform stand-in and of the code built on it.
//
// Everything is made with the platform's own creations (CreationSeam::CreateStandard*,
// IArc2d::CreateFromBulge), never through an installed factory, so building a shape does not
// show up in a test that counts creations.

#include <cmath>
#include <vector>

#include "BrelGeometryInterface/CreationSeam.h"
#include "BrelGeometryInterface/IArc2d.h"
#include "BrelGeometryInterface/IPolygon.h"
#include "BrelMathInterface/Constants.h"

namespace brel::test {

inline constexpr double kPi = 3.14159265358979323846;

// A corner of a loop and the bulge of the curve that leaves it (0 straight, see
// IArc2d::CreateFromBulge).
struct Vertex {
    double x = 0.0;
    double y = 0.0;
    double bulge = 0.0;
};
using Vertices = std::vector<Vertex>;

// One curve given by its own ends, for chains whose curves need not meet.
struct Edge {
    Vector2d start;
    Vector2d end;
    double bulge = 0.0;
};

inline OwnerPtr<IPolyCurve> MakeChain(const std::vector<Edge>& edges) {
    OwnerPtr<IPolyCurve> loop = IPolyCurve::Create();
    for (const Edge& edge : edges) {
        loop->AppendCurve(IArc2d::CreateFromBulge(edge.start, edge.end, edge.bulge));
    }
    return loop;
}

// The edges through `vertices`, back to the first vertex when `closed`; otherwise the last
// vertex only ends the chain and its bulge is unused.
inline std::vector<Edge> EdgesOf(const Vertices& vertices, bool closed = true) {
    std::vector<Edge> edges;
    const std::size_t count = vertices.size();
    const std::size_t edgeCount = closed ? count : (count > 0 ? count - 1 : 0);
    for (std::size_t i = 0; i < edgeCount; ++i) {
        const Vertex& from = vertices[i];
        const Vertex& to = vertices[(i + 1) % count];
        edges.push_back({{from.x, from.y}, {to.x, to.y}, from.bulge});
    }
    return edges;
}

inline OwnerPtr<IPolyCurve> MakeLoop(const Vertices& vertices, bool closed = true) {
    return MakeChain(EdgesOf(vertices, closed));
}

// A polygon of closed loops, in order.
inline OwnerPtr<IPolygon> MakePolygon(const std::vector<Vertices>& loops) {
    OwnerPtr<IPolygon> polygon = CreationSeam::CreateStandardPolygon();
    for (const Vertices& vertices : loops) {
        polygon->AddLoop(MakeLoop(vertices).Get());
    }
    return polygon;
}

// The same closed loop run the other way round: the curve from vertex i to i + 1 becomes the
// curve from i + 1 to i with the opposite bulge.
inline Vertices Reversed(const Vertices& vertices) {
    Vertices reversed;
    const std::size_t count = vertices.size();
    for (std::size_t k = 0; k < count; ++k) {
        const Vertex& corner = vertices[count - 1 - k];
        const Vertex& before = vertices[(2 * count - 2 - k) % count];
        reversed.push_back({corner.x, corner.y, -before.bulge});
    }
    return reversed;
}

// The same closed loop starting at vertex `first`.
inline Vertices StartingAt(const Vertices& vertices, std::size_t first) {
    Vertices rotated;
    for (std::size_t k = 0; k < vertices.size(); ++k) {
        rotated.push_back(vertices[(first + k) % vertices.size()]);
    }
    return rotated;
}

// Shapes, all anticlockwise.

inline Vertices Rectangle(double x, double y, double width, double height) {
    return {{x, y}, {x + width, y}, {x + width, y + height}, {x, y + height}};
}

// A width x height rectangle around `center`, turned by `angle` (radians).
inline Vertices RotatedRectangle(Vector2d center, double width, double height, double angle) {
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    Vertices vertices;
    const double corners[4][2] = {{-0.5, -0.5}, {0.5, -0.5}, {0.5, 0.5}, {-0.5, 0.5}};
    for (const auto& corner : corners) {
        const double dx = corner[0] * width;
        const double dy = corner[1] * height;
        vertices.push_back({center.GetX() + c * dx - s * dy, center.GetY() + s * dx + c * dy});
    }
    return vertices;
}

// A full circle of two half arcs, starting at its rightmost point.
inline Vertices Circle(double x, double y, double radius) {
    return {{x + radius, y, 1.0}, {x - radius, y, 1.0}};
}

// The upper half of a disc: the diameter along x, then the arc over the top.
inline Vertices HalfDisc(double x, double y, double radius) {
    return {{x - radius, y}, {x + radius, y, 1.0}};
}

// 60 x 80 with a 40 x 60 notch cut out of the upper right: area 2400, centroid (20, 30).
inline Vertices LShape() {
    return {{0, 0}, {60, 0}, {60, 20}, {20, 20}, {20, 80}, {0, 80}};
}

// The 100 x 50 rectangle whose top side bulges outwards with `bulge` (> 0).
inline Vertices RoundedTop(double bulge) {
    return {{0, 0}, {100, 0}, {100, 50, bulge}, {0, 50}};
}

// Holds the platform tolerances for a scope: a test may change them freely and they are put
// back afterwards.
class ScopedConstants {
public:
    ScopedConstants() = default;
    ~ScopedConstants() {
        Constants::MIN_MODEL_SIZE = m_minModelSize;
        Constants::ANGLE_EPS = m_angleEps;
        Constants::LENGTH_EPS = m_lengthEps;
    }
    ScopedConstants(const ScopedConstants&) = delete;
    ScopedConstants& operator=(const ScopedConstants&) = delete;

private:
    double m_minModelSize = Constants::MIN_MODEL_SIZE;
    double m_angleEps = Constants::ANGLE_EPS;
    double m_lengthEps = Constants::LENGTH_EPS;
};

}  // namespace brel::test
