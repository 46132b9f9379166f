// The stand-in platform against Boost.Geometry and GEOS on the same straight-edged rings: the
// regular n-gons of BenchShapes.h, as a stand-in loop (and a one-loop polygon), as a Boost ring
// and as a GEOS linear ring (and polygon) of the same points, anticlockwise and closed (the first
// point repeated at the end, as the stand-in keeps the end of the last curve).
//
// Names: vs/<Box|Orientation|Centroid|LoopCopy>/<standin|boost|geos>/<vertices>, each family
// with its complexity fit against n; vs/MemoryCopy/memcpy/<vertices> copies the stand-in's
// coordinate arrays of that ring (16 bytes a vertex) with memcpy, the machine's own copy
// bandwidth, which bounds what any kernel reading the ring can do once it no longer fits a cache.
//
// GEOS (its reentrant C API):
// - Box: GEOSGeom_getExtent_r. GEOS computes a geometry's envelope when first asked and keeps it
//   (GEOSEnvelope_r too), so every iteration asks a fresh clone of a ring that was never asked,
//   from a batch cloned with timing paused;
// - Orientation: GEOSCoordSeq_isCCW_r on the ring's coordinates;
// - Centroid: GEOSGetCentroid_r on a polygon of the ring (the point it makes is destroyed too);
// - LoopCopy: GEOSGeom_clone_r of the ring. The stand-in's side is IPolygon::GetLoop, the copy
//   every one-loop query of the library takes.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <boost/geometry.hpp>
#include <boost/geometry/geometries/box.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/ring.hpp>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#define GEOS_USE_ONLY_R_API
#include <geos_c.h>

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

// One GEOS context for the run, and the rings and polygons made in it.
GEOSContextHandle_t Geos() {
    static const GEOSContextHandle_t context = GEOS_init_r();
    return context;
}

struct GeosDelete {
    void operator()(GEOSGeometry* geometry) const { GEOSGeom_destroy_r(Geos(), geometry); }
};
using GeosGeometry = std::unique_ptr<GEOSGeometry, GeosDelete>;

// The ring of RingOf as a GEOS linear ring (never asked for its envelope) and as a polygon.
struct GeosShapes {
    GeosGeometry ring;
    GeosGeometry polygon;
};

const GeosShapes& GeosOf(int vertexCount) {
    static std::map<int, GeosShapes> shapes;
    GeosShapes& entry = shapes[vertexCount];
    if (!entry.ring) {
        const Ring& ring = RingOf(vertexCount);
        std::vector<double> x;
        std::vector<double> y;
        for (const Point& p : ring) {
            x.push_back(p.x());
            y.push_back(p.y());
        }
        const auto make = [&] {
            GEOSCoordSequence* sequence = GEOSCoordSeq_copyFromArrays_r(
                Geos(), x.data(), y.data(), nullptr, nullptr, static_cast<unsigned>(x.size()));
            return GeosGeometry(GEOSGeom_createLinearRing_r(Geos(), sequence));
        };
        entry.ring = make();
        entry.polygon =
            GeosGeometry(GEOSGeom_createPolygon_r(Geos(), make().release(), nullptr, 0));
    }
    return entry;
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

void BoxGeos(benchmark::State& state) {
    const GEOSGeometry* ring = GeosOf(VertexCount(state)).ring.get();
    // Clones made with timing paused, so many that pausing costs next to nothing an iteration.
    const std::size_t batchSize =
        std::max<std::size_t>(1, (1u << 22) / std::size_t(VertexCount(state)));
    std::vector<GeosGeometry> batch;
    std::size_t next = batchSize;
    double minX = 0.0, minY = 0.0, maxX = 0.0, maxY = 0.0;
    for (auto _ : state) {
        if (next == batchSize) {
            state.PauseTiming();
            batch.clear();
            for (std::size_t k = 0; k < batchSize; ++k) {
                batch.emplace_back(GEOSGeom_clone_r(Geos(), ring));
            }
            next = 0;
            state.ResumeTiming();
        }
        GEOSGeom_getExtent_r(Geos(), batch[next++].get(), &minX, &minY, &maxX, &maxY);
        benchmark::DoNotOptimize(minX);
        benchmark::DoNotOptimize(maxY);
    }
    Finish(state, IsRingBox(minX, minY, maxX, maxY, VertexCount(state)));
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

void OrientationGeos(benchmark::State& state) {
    const GEOSCoordSequence* sequence =
        GEOSGeom_getCoordSeq_r(Geos(), GeosOf(VertexCount(state)).ring.get());
    char anticlockwise = 0;
    for (auto _ : state) {
        GEOSCoordSeq_isCCW_r(Geos(), sequence, &anticlockwise);
        benchmark::DoNotOptimize(anticlockwise);
    }
    Finish(state, anticlockwise == 1);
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

void CentroidGeos(benchmark::State& state) {
    const GEOSGeometry* polygon = GeosOf(VertexCount(state)).polygon.get();
    double x = kRadius, y = kRadius;
    for (auto _ : state) {
        const GeosGeometry centroid(GEOSGetCentroid_r(Geos(), polygon));
        GEOSGeomGetX_r(Geos(), centroid.get(), &x);
        GEOSGeomGetY_r(Geos(), centroid.get(), &y);
        benchmark::DoNotOptimize(x);
        benchmark::DoNotOptimize(y);
    }
    Finish(state, IsCenter(x, y));
}

void LoopCopyStandIn(benchmark::State& state) {
    const IPolygon& polygon = PolygonOf(VertexCount(state));
    int curveCount = 0;
    for (auto _ : state) {
        const OwnerPtr<IPolyCurve> copy = polygon.GetLoop(0);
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

void LoopCopyGeos(benchmark::State& state) {
    const GEOSGeometry* ring = GeosOf(VertexCount(state)).ring.get();
    int pointCount = 0;
    for (auto _ : state) {
        const GeosGeometry copy(GEOSGeom_clone_r(Geos(), ring));
        pointCount = GEOSGetNumCoordinates_r(Geos(), copy.get());
        benchmark::DoNotOptimize(pointCount);
    }
    Finish(state, pointCount == VertexCount(state) + 1);
}

// The stand-in keeps a straight ring as two arrays of n + 1 doubles: copied here into arrays
// allocated once, so that only the copy is timed.
void MemoryCopy(benchmark::State& state) {
    const std::size_t count = std::size_t(VertexCount(state)) + 1;
    const std::vector<double> x(count, 1.0);
    const std::vector<double> y(count, 2.0);
    std::vector<double> toX(count);
    std::vector<double> toY(count);
    for (auto _ : state) {
        std::memcpy(toX.data(), x.data(), count * sizeof(double));
        std::memcpy(toY.data(), y.data(), count * sizeof(double));
        benchmark::DoNotOptimize(toX.data());
        benchmark::DoNotOptimize(toY.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(2 * count * sizeof(double)));
    Finish(state, toX[count - 1] == 1.0 && toY[count - 1] == 2.0);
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
BENCHMARK(BoxGeos)->Name("vs/Box/geos")->Apply(Rings);
BENCHMARK(OrientationStandIn)->Name("vs/Orientation/standin")->Apply(Rings);
BENCHMARK(OrientationBoost)->Name("vs/Orientation/boost")->Apply(Rings);
BENCHMARK(OrientationGeos)->Name("vs/Orientation/geos")->Apply(Rings);
BENCHMARK(CentroidStandIn)->Name("vs/Centroid/standin")->Apply(Rings);
BENCHMARK(CentroidBoost)->Name("vs/Centroid/boost")->Apply(Rings);
BENCHMARK(CentroidGeos)->Name("vs/Centroid/geos")->Apply(Rings);
BENCHMARK(LoopCopyStandIn)->Name("vs/LoopCopy/standin")->Apply(Rings);
BENCHMARK(LoopCopyBoost)->Name("vs/LoopCopy/boost")->Apply(Rings);
BENCHMARK(LoopCopyGeos)->Name("vs/LoopCopy/geos")->Apply(Rings);
BENCHMARK(MemoryCopy)->Name("vs/MemoryCopy/memcpy")->Apply(Rings);

}  // namespace tamo::bench
