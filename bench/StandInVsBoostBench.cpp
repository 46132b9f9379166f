// The stand-in platform against Boost.Geometry on the same straight-edged rings: the regular
// n-gons of BenchShapes.h, as a stand-in loop (and a one-loop polygon) and as a Boost ring of
// the same points, anticlockwise and closed (its first point repeated at the end, as the
// stand-in keeps the end of the last curve).
//
// Names: vs/<Box|Orientation|Centroid|LoopCopy>/<standin|boost>/<vertices>, each family with
// its complexity fit against n.

#include <benchmark/benchmark.h>

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/box.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/ring.hpp>
#include <cmath>
#include <map>

#include "BenchShapes.h"

namespace tamo::bench {

namespace {

namespace bg = boost::geometry;
using Point = bg::model::d2::point_xy<double>;
using Ring = bg::model::ring<Point, false, true>;  // anticlockwise, closed
using Box = bg::model::box<Point>;

const Ring& RingOf(int vertexCount) {
    static std::map<int, Ring> rings;
    Ring& ring = rings[vertexCount];
    if (ring.empty()) {
        ring.reserve(std::size_t(vertexCount) + 1);
        for (int k = 0; k < vertexCount; ++k) {
            const Vector2d v = RegularVertex(Vector2d(0.0, 0.0), k, vertexCount);
            ring.emplace_back(v.GetX(), v.GetY());
        }
        ring.push_back(ring.front());
    }
    return ring;
}

// The loop of the one-loop polygon of ShapeCache, which has the same points.
const IPolyCurve& LoopOf(int vertexCount) {
    static std::map<int, OwnerPtr<IPolyCurve>> loops;
    OwnerPtr<IPolyCurve>& loop = loops[vertexCount];
    if (!loop) {
        loop = ShapeCache::Polygon(Edges::kStraight, 1, vertexCount).GetLoop(0);
    }
    return *loop;
}

const IPolygon& PolygonOf(int vertexCount) {
    return ShapeCache::Polygon(Edges::kStraight, 1, vertexCount);
}

int VertexCount(benchmark::State& state) {
    return static_cast<int>(state.range(0));
}

void Finish(benchmark::State& state, bool right) {
    if (!right) {
        state.SkipWithError("wrong answer");
    }
    state.SetComplexityN(state.range(0));
}

// Both boxes span the ring's extreme coordinates, which both take from the same doubles.
bool IsRingBox(double minX, double minY, double maxX, double maxY, int vertexCount) {
    const Ring& ring = RingOf(vertexCount);
    double x0 = ring[0].x(), y0 = ring[0].y(), x1 = x0, y1 = y0;
    for (const Point& p : ring) {
        x0 = std::min(x0, p.x());
        y0 = std::min(y0, p.y());
        x1 = std::max(x1, p.x());
        y1 = std::max(y1, p.y());
    }
    return minX == x0 && minY == y0 && maxX == x1 && maxY == y1;
}

bool IsCenter(double x, double y) {
    return std::hypot(x, y) <= 1e-6 * kRadius;
}

void BoxStandIn(benchmark::State& state) {
    const IPolyCurve& loop = LoopOf(VertexCount(state));
    brel::Box3d box;
    for (auto _ : state) {
        box = loop.GetBox();
        benchmark::DoNotOptimize(box);
    }
    Finish(state, IsRingBox(box.GetMin().GetX(), box.GetMin().GetY(), box.GetMax().GetX(),
                            box.GetMax().GetY(), VertexCount(state)));
}

void BoxBoost(benchmark::State& state) {
    const Ring& ring = RingOf(VertexCount(state));
    Box box;
    for (auto _ : state) {
        bg::envelope(ring, box);
        benchmark::DoNotOptimize(box);
    }
    Finish(state, IsRingBox(box.min_corner().x(), box.min_corner().y(), box.max_corner().x(),
                            box.max_corner().y(), VertexCount(state)));
}

void OrientationStandIn(benchmark::State& state) {
    const IPolyCurve& loop = LoopOf(VertexCount(state));
    bool anticlockwise = false;
    for (auto _ : state) {
        anticlockwise = loop.IsAnticlockwise();
        benchmark::DoNotOptimize(anticlockwise);
    }
    Finish(state, anticlockwise);
}

void OrientationBoost(benchmark::State& state) {
    const Ring& ring = RingOf(VertexCount(state));
    bool anticlockwise = false;
    for (auto _ : state) {
        // The ring is declared anticlockwise, so an anticlockwise run of points has area > 0.
        anticlockwise = bg::area(ring) > 0.0;
        benchmark::DoNotOptimize(anticlockwise);
    }
    Finish(state, anticlockwise);
}

void CentroidStandIn(benchmark::State& state) {
    const IPolygon& polygon = PolygonOf(VertexCount(state));
    Vector2d centroid(kRadius, kRadius);
    bool found = false;
    for (auto _ : state) {
        found = polygon.CalculateCentroid(centroid);
        benchmark::DoNotOptimize(centroid);
    }
    Finish(state, found && IsCenter(centroid.GetX(), centroid.GetY()));
}

void CentroidBoost(benchmark::State& state) {
    const Ring& ring = RingOf(VertexCount(state));
    Point centroid(kRadius, kRadius);
    for (auto _ : state) {
        bg::centroid(ring, centroid);
        benchmark::DoNotOptimize(centroid);
    }
    Finish(state, IsCenter(centroid.x(), centroid.y()));
}

void LoopCopyStandIn(benchmark::State& state) {
    const IPolyCurve& loop = LoopOf(VertexCount(state));
    int curveCount = 0;
    for (auto _ : state) {
        const OwnerPtr<IPolyCurve> copy = loop.Clone();
        curveCount = copy->GetCurveCount();
        benchmark::DoNotOptimize(curveCount);
    }
    Finish(state, curveCount == VertexCount(state));
}

void LoopCopyBoost(benchmark::State& state) {
    const Ring& ring = RingOf(VertexCount(state));
    std::size_t pointCount = 0;
    for (auto _ : state) {
        const Ring copy(ring);
        pointCount = copy.size();
        benchmark::DoNotOptimize(copy.data());
    }
    Finish(state, pointCount == std::size_t(VertexCount(state)) + 1);
}

void Rings(benchmark::internal::Benchmark* benchmark) {
    benchmark->RangeMultiplier(4)
        ->Range(1024, 1 << 20)
        ->Complexity(benchmark::oN)
        ->Unit(benchmark::kMicrosecond);
}

}  // namespace

BENCHMARK(BoxStandIn)->Name("vs/Box/standin")->Apply(Rings);
BENCHMARK(BoxBoost)->Name("vs/Box/boost")->Apply(Rings);
BENCHMARK(OrientationStandIn)->Name("vs/Orientation/standin")->Apply(Rings);
BENCHMARK(OrientationBoost)->Name("vs/Orientation/boost")->Apply(Rings);
BENCHMARK(CentroidStandIn)->Name("vs/Centroid/standin")->Apply(Rings);
BENCHMARK(CentroidBoost)->Name("vs/Centroid/boost")->Apply(Rings);
BENCHMARK(LoopCopyStandIn)->Name("vs/LoopCopy/standin")->Apply(Rings);
BENCHMARK(LoopCopyBoost)->Name("vs/LoopCopy/boost")->Apply(Rings);

}  // namespace tamo::bench
