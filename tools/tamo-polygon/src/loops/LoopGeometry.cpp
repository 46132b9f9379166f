#include "loops/LoopGeometry.h"

#include <algorithm>

#include "TamoMaths/Elementary.h"

namespace tamo::tool {

double SignedArea(const PlanLoop& loop) {
    const std::size_t n = loop.vertices.size();
    if (n < 2 || !loop.closed) {
        return 0.0;
    }
    const double ox = loop.vertices[0].x;
    const double oy = loop.vertices[0].y;
    double twice = 0.0;
    double segments = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const PlanVertex& p = loop.vertices[i];
        const PlanVertex& q = loop.vertices[(i + 1) % n];
        twice += (p.x - ox) * (q.y - oy) - (q.x - ox) * (p.y - oy);
        if (p.bulge != 0.0) {
            const double chord = maths::Elementary::Hypot(q.x - p.x, q.y - p.y);
            const double b = std::fabs(p.bulge);
            const double theta = 4.0 * maths::Elementary::Atan(b);
            const double r = chord * (1.0 + b * b) / (4.0 * b);
            // theta - sin(theta) cancels for small sweeps: its series there.
            const double t2 = theta * theta;
            const double excess = theta < 1e-2
                                      ? theta * t2 / 6.0 * (1.0 - t2 / 20.0 * (1.0 - t2 / 42.0))
                                      : theta - maths::Elementary::Sin(theta);
            segments += std::copysign(0.5 * r * r * excess, p.bulge);
        }
    }
    return 0.5 * twice + segments;
}

bool Contains(const PlanLoop& loop, double x, double y, ArcEdges arcs) {
    const auto vertexAt = [&loop](std::size_t i) -> const PlanVertex& { return loop.vertices[i]; };
    return ContainsPoint(loop.vertices.size(), vertexAt, x, y, arcs);
}

PointPlace Place(const PlanLoop& loop, double x, double y, double tolerance) {
    const auto vertexAt = [&loop](std::size_t i) -> const PlanVertex& { return loop.vertices[i]; };
    return PlacePoint(loop.vertices.size(), vertexAt, x, y, tolerance);
}

void EdgeMiddle(const PlanLoop& loop, std::size_t edge, double& x, double& y) {
    const std::size_t n = loop.vertices.size();
    const PlanVertex& p = loop.vertices[edge % n];
    const PlanVertex& q = loop.vertices[(edge + 1) % n];
    // The arc's middle lies the sagitta (chord b / 2) right of the chord's middle.
    const double dx = q.x - p.x;
    const double dy = q.y - p.y;
    x = 0.5 * (p.x + q.x) + 0.5 * p.bulge * dy;
    y = 0.5 * (p.y + q.y) - 0.5 * p.bulge * dx;
}

double Perimeter(const PlanLoop& loop) {
    const std::size_t n = loop.vertices.size();
    if (n < 2 || !loop.closed) {
        return 0.0;
    }
    double length = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const PlanVertex& p = loop.vertices[i];
        const PlanVertex& q = loop.vertices[(i + 1) % n];
        const double chord = maths::Elementary::Hypot(q.x - p.x, q.y - p.y);
        // An arc of sweep theta = 4 atan|b| over a chord c is c (theta / 2) / sin(theta / 2).
        const double half = 2.0 * maths::Elementary::Atan(std::fabs(p.bulge));
        length += half == 0.0 ? chord : chord * half / maths::Elementary::Sin(half);
    }
    return length;
}

void LoopBox::Include(const LoopBox& other) {
    minX = std::min(minX, other.minX);
    minY = std::min(minY, other.minY);
    maxX = std::max(maxX, other.maxX);
    maxY = std::max(maxY, other.maxY);
}

void LoopBox::Grow(double margin) {
    minX -= margin;
    minY -= margin;
    maxX += margin;
    maxY += margin;
}

LoopBox BoxOf(const PlanLoop& loop) {
    LoopBox box;
    const std::size_t n = loop.vertices.size();
    for (std::size_t i = 0; i < n; ++i) {
        const PlanVertex& p = loop.vertices[i];
        double grow = 0.0;
        if (p.bulge != 0.0) {
            const PlanVertex& q = loop.vertices[(i + 1) % n];
            grow = maths::Elementary::Hypot(q.x - p.x, q.y - p.y) * (1.0 + std::fabs(p.bulge));
        }
        box.minX = std::min(box.minX, p.x - grow);
        box.maxX = std::max(box.maxX, p.x + grow);
        box.minY = std::min(box.minY, p.y - grow);
        box.maxY = std::max(box.maxY, p.y + grow);
    }
    return box;
}

}  // namespace tamo::tool
