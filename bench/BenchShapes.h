#pragma once

// The shapes the benchmarks run on: regular polygons of many curves, straight or with arcs, built
// once through the platform's public creations and kept for the whole run.
//
// Every loop is already regular in the platform's sense, so Regularize leaves it as it is (no
// curve shorter than Constants::MIN_MODEL_SIZE, no two consecutive lines in one direction within
// Constants::ANGLE_EPS, no two consecutive arcs), and every curve starts exactly where the one
// before ends, so the loops are what a careful caller builds.

#include <cmath>
#include <map>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "BrelGeometryInterface/IArc2d.h"
#include "BrelGeometryInterface/ILine2d.h"
#include "BrelGeometryInterface/IPolygon.h"

namespace tamo::bench {

using brel::IArc2d;
using brel::ICurve2d;
using brel::ILine2d;
using brel::IPolyCurve;
using brel::IPolygon;
using brel::OwnerPtr;
using brel::Vector2d;

inline constexpr double kPi = 3.14159265358979323846;
// Radius of every loop: 1 km, so that even 1,048,576 vertices are 6 mm apart and turn by 6e-6 rad
// at each corner, well clear of the platform's tolerances.
inline constexpr double kRadius = 1.0e6;
// Bulge of the arcs of a mixed loop: outward (the loops run anticlockwise, a negative bulge turns
// clockwise), a sweep of about 0.8 rad over the chord.
inline constexpr double kBulge = -0.2;

enum class Edges { kStraight, kMixed };

inline const char* EdgesName(Edges edges) {
    return edges == Edges::kStraight ? "straight" : "mixed";
}

// Vertex k of the regular n-gon of radius kRadius around `center`, anticlockwise, the first at
// 45 degrees so that the 4-gon is an axis-parallel square.
inline Vector2d RegularVertex(const Vector2d& center, int k, int n) {
    const double angle = kPi / 4.0 + 2.0 * kPi * static_cast<double>(k) / static_cast<double>(n);
    return center + Vector2d(std::cos(angle), std::sin(angle)) * kRadius;
}

// The curves of one closed loop around `center`: straight edges between the vertices, or (mixed)
// arcs on the even edges and lines on the odd ones, each line joining the ends of the arcs
// beside it exactly. `curveCount` must be even for a mixed loop.
inline std::vector<OwnerPtr<ICurve2d>> LoopCurves(Edges edges, int curveCount,
                                                  const Vector2d& center) {
    std::vector<OwnerPtr<ICurve2d>> curves(static_cast<std::size_t>(curveCount));
    if (edges == Edges::kStraight) {
        for (int k = 0; k < curveCount; ++k) {
            curves[static_cast<std::size_t>(k)] =
                ILine2d::Create(RegularVertex(center, k, curveCount),
                                RegularVertex(center, (k + 1) % curveCount, curveCount));
        }
        return curves;
    }
    if (curveCount % 2 != 0) {
        throw std::invalid_argument("a mixed loop has an even number of curves");
    }
    for (int k = 0; k < curveCount; k += 2) {
        curves[static_cast<std::size_t>(k)] = IArc2d::CreateFromBulge(
            RegularVertex(center, k, curveCount), RegularVertex(center, k + 1, curveCount), kBulge);
    }
    for (int k = 1; k < curveCount; k += 2) {
        const ICurve2d& before = *curves[static_cast<std::size_t>(k - 1)];
        const ICurve2d& after = *curves[static_cast<std::size_t>((k + 1) % curveCount)];
        curves[static_cast<std::size_t>(k)] =
            ILine2d::Create(before.GetEndPoint(), after.GetStartPoint());
    }
    return curves;
}

// The closed loop of LoopCurves; `open` leaves out its last curve, giving an open chain.
inline OwnerPtr<IPolyCurve> MakeLoop(Edges edges, int curveCount, const Vector2d& center,
                                     bool open = false) {
    std::vector<OwnerPtr<ICurve2d>> curves = LoopCurves(edges, curveCount, center);
    if (open) {
        curves.pop_back();
    }
    OwnerPtr<IPolyCurve> loop = IPolyCurve::Create();
    for (OwnerPtr<ICurve2d>& curve : curves) {
        if (!loop->AppendCurve(std::move(curve))) {
            throw std::runtime_error("the platform refused a curve");
        }
    }
    return loop;
}

// `loopCount` loops of `curveCount` curves each, side by side along the x axis.
inline OwnerPtr<IPolygon> MakePolygon(Edges edges, int loopCount, int curveCount) {
    OwnerPtr<IPolygon> polygon = IPolygon::Create();
    for (int i = 0; i < loopCount; ++i) {
        const Vector2d center(2.5 * kRadius * static_cast<double>(i), 0.0);
        if (!polygon->AddLoop(MakeLoop(edges, curveCount, center).Get())) {
            throw std::runtime_error("the platform refused a loop");
        }
    }
    return polygon;
}

// Shapes made on first use and kept until the program ends, so that benchmarks run in any order
// (random interleaving included) find them ready and no benchmark times their making.
class ShapeCache {
public:
    static const IPolygon& Polygon(Edges edges, int loopCount, int curveCount) {
        return *PolygonOwner(edges, loopCount, curveCount);
    }

    // The owner itself, for the static operations that take one (on shapes they leave as they
    // are).
    static OwnerPtr<IPolygon>& PolygonOwner(Edges edges, int loopCount, int curveCount) {
        static std::map<std::tuple<Edges, int, int>, OwnerPtr<IPolygon>> polygons;
        OwnerPtr<IPolygon>& slot = polygons[{edges, loopCount, curveCount}];
        if (!slot) {
            slot = MakePolygon(edges, loopCount, curveCount);
        }
        return slot;
    }

    static const IPolyCurve& OpenChain(Edges edges, int curveCount) {
        static std::map<std::tuple<Edges, int>, OwnerPtr<IPolyCurve>> chains;
        OwnerPtr<IPolyCurve>& slot = chains[{edges, curveCount}];
        if (!slot) {
            slot = MakeLoop(edges, curveCount, Vector2d(0.0, 0.0), true);
        }
        return *slot;
    }
};

}  // namespace tamo::bench
