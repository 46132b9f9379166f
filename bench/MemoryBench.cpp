// Peak heap of the library's operations on the largest polygon (16 loops of 262,144 curves)
// against what they must hold. The stand-in's copies of a loop (IPolygon::GetLoop,
// IPolygon::AddLoop) share the loop's storage, so no operation may hold a copy of a loop's
// points: what one loop copy costs here is its handle, a few bytes whatever the loop's size.
//
// This executable replaces the global operator new and delete to count the bytes on the heap
// (as malloc hands them out, malloc_usable_size) and the peak since the last reset; the libraries
// it loads allocate through the same operators. Each benchmark runs one call per iteration and
// reports, as counters, in bytes:
// - peak: the most held at once during the call, above what was held before it;
// - result: what the call's result still holds after it returned (the list);
// - loop_copy: what one loop copy holds (IPolygon::GetLoop of the loop asked about);
// - loop_storage: what the loop itself holds, as built (the points a deep copy would copy);
// - polygon_with_loop: a new polygon (IPolygon::Create) with that loop copy added, which
//   GetCentroid's contract makes it create;
// - bound: what the call may hold at most: one loop copy for the one-loop queries
//   (GetLoopCurveCount, GetLoopBox, IsLoopAnticlockwise, IsLoopRectangle), the list plus one loop
//   copy for GetLoopCurves and GetAllCurves, one loop copy plus polygon_with_loop for GetCentroid;
// - excess: peak - bound (at most 0 when the bound is kept).
// The direct variants run the sequences of OperationsBench.cpp, for comparison.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "BenchShapes.h"
#include "BrelDevService/DebugMessageMgr.h"
#include "TamoVekPolygonUtils.h"

namespace {

std::atomic<long long> g_current{0};
std::atomic<long long> g_peak{0};

void Count(void* block) {
    if (block == nullptr) {
        return;
    }
    const long long now = g_current.fetch_add(static_cast<long long>(malloc_usable_size(block))) +
                          static_cast<long long>(malloc_usable_size(block));
    long long peak = g_peak.load();
    while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
    }
}

void Uncount(void* block) {
    if (block != nullptr) {
        g_current.fetch_sub(static_cast<long long>(malloc_usable_size(block)));
    }
}

void* Allocate(std::size_t size) {
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    Count(block);
    return block;
}

void* AllocateAligned(std::size_t size, std::align_val_t alignment) {
    const std::size_t align = static_cast<std::size_t>(alignment);
    const std::size_t rounded = (size + align - 1) / align * align;
    void* block = std::aligned_alloc(align, rounded == 0 ? align : rounded);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    Count(block);
    return block;
}

void Free(void* block) noexcept {
    Uncount(block);
    std::free(block);
}

}  // namespace

void* operator new(std::size_t size) {
    return Allocate(size);
}
void* operator new[](std::size_t size) {
    return Allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new(std::size_t size, std::align_val_t alignment) {
    return AllocateAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return AllocateAligned(size, alignment);
}
void operator delete(void* block) noexcept {
    Free(block);
}
void operator delete[](void* block) noexcept {
    Free(block);
}
void operator delete(void* block, std::size_t) noexcept {
    Free(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    Free(block);
}
void operator delete(void* block, std::align_val_t) noexcept {
    Free(block);
}
void operator delete[](void* block, std::align_val_t) noexcept {
    Free(block);
}
void operator delete(void* block, std::size_t, std::align_val_t) noexcept {
    Free(block);
}
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept {
    Free(block);
}

namespace tamo::bench {

namespace {

using brel::CurveList;

constexpr int kLoops = 16;
constexpr int kCurves = 262144;
constexpr int kLoopIndex = kLoops - 1;

const TamoPolygonUtil kUtil;

// Heap bytes held now; the peak starts again from here.
long long StartCounting() {
    const long long now = g_current.load();
    g_peak.store(now);
    return now;
}

long long LoopCopyBytes(const IPolygon& polygon) {
    const long long before = g_current.load();
    const OwnerPtr<IPolyCurve> loop = polygon.GetLoop(kLoopIndex);
    return g_current.load() - before;
}

long long PolygonWithLoopBytes(const IPolygon& polygon) {
    const OwnerPtr<IPolyCurve> loop = polygon.GetLoop(kLoopIndex);
    const long long before = g_current.load();
    const OwnerPtr<IPolygon> alone = IPolygon::Create();
    alone->AddLoop(loop.Get());
    return g_current.load() - before;
}

long long LoopStorageBytes(Edges edges) {
    const long long before = g_current.load();
    const OwnerPtr<IPolyCurve> loop = MakeLoop(edges, kCurves, Vector2d(0.0, 0.0));
    return g_current.load() - before;
}

void Report(benchmark::State& state, Edges edges, long long peak, long long result,
            long long loopCopy, long long bound) {
    const IPolygon& polygon = ShapeCache::Polygon(edges, kLoops, kCurves);
    state.counters["peak"] = static_cast<double>(peak);
    state.counters["result"] = static_cast<double>(result);
    state.counters["loop_copy"] = static_cast<double>(loopCopy);
    state.counters["loop_storage"] = static_cast<double>(LoopStorageBytes(edges));
    state.counters["polygon_with_loop"] = static_cast<double>(PolygonWithLoopBytes(polygon));
    state.counters["bound"] = static_cast<double>(bound);
    state.counters["excess"] = static_cast<double>(peak - bound);
}

// Runs `call` once an iteration and reports its peak against `bound(result, loopCopy)`; `check`
// judges the answer.
template <class Call, class Check, class Bound>
void MeasurePeak(benchmark::State& state, Edges edges, Call call, Check check, Bound bound) {
    const IPolygon& polygon = ShapeCache::Polygon(edges, kLoops, kCurves);
    const long long loopCopy = LoopCopyBytes(polygon);
    long long peak = 0;
    long long result = 0;
    for (auto _ : state) {
        const long long before = StartCounting();
        {
            const auto answer = call(polygon);
            result = g_current.load() - before;
            peak = g_peak.load() - before;
            if (!check(answer)) {
                state.SkipWithError("wrong answer");
            }
        }
    }
    Report(state, edges, peak, result, loopCopy, bound(result, loopCopy));
}

void OneLoopQuery(benchmark::State& state, Edges edges, const std::string& operation) {
    const Vector2d center(2.5 * kRadius * kLoopIndex, 0.0);
    const auto noMore = [](long long, long long loopCopy) { return loopCopy; };
    if (operation == "GetLoopCurveCount") {
        MeasurePeak(
            state, edges, [](const IPolygon& p) { return kUtil.GetLoopCurveCount(&p, kLoopIndex); },
            [](int count) { return count == kCurves; }, noMore);
    } else if (operation == "GetLoopBox") {
        MeasurePeak(
            state, edges, [](const IPolygon& p) { return kUtil.GetLoopBox(&p, kLoopIndex); },
            [&](const brel::Box3d& box) {
                return !box.IsEmpty() && box.GetMin().GetX() < center.GetX() &&
                       box.GetMax().GetX() > center.GetX();
            },
            noMore);
    } else if (operation == "IsLoopAnticlockwise") {
        MeasurePeak(
            state, edges,
            [](const IPolygon& p) { return kUtil.IsLoopAnticlockwise(&p, kLoopIndex); },
            [](bool anticlockwise) { return anticlockwise; }, noMore);
    } else if (operation == "IsLoopRectangle") {
        MeasurePeak(
            state, edges,
            [](const IPolygon& p) { return kUtil.IsLoopRectangle(&p, kLoopIndex, 0.0); },
            [](bool rectangle) { return !rectangle; }, noMore);
    } else if (operation == "GetLoopCurves") {
        MeasurePeak(
            state, edges, [](const IPolygon& p) { return kUtil.GetLoopCurves(&p, kLoopIndex); },
            [](const CurveList& curves) { return curves.size() == std::size_t(kCurves); },
            [](long long result, long long loopCopy) { return result + loopCopy; });
    }
}

CurveList DirectAllCurves(const IPolygon& polygon) {
    CurveList curves;
    for (int i = 0; i < polygon.GetLoopCount(); ++i) {
        const OwnerPtr<IPolyCurve> loop = polygon.GetLoop(i);
        loop->GetCurves(curves);
    }
    return curves;
}

void AllCurves(benchmark::State& state, Edges edges, bool library) {
    MeasurePeak(
        state, edges,
        [library](const IPolygon& p) {
            return library ? kUtil.GetAllCurves(&p) : DirectAllCurves(p);
        },
        [](const CurveList& curves) { return curves.size() == std::size_t(kLoops) * kCurves; },
        [](long long result, long long loopCopy) { return result + loopCopy; });
}

bool DirectCentroid(const IPolygon& polygon, Vector2d& centroid) {
    const OwnerPtr<IPolyCurve> loop = polygon.GetLoop(kLoopIndex);
    const OwnerPtr<IPolygon> alone = IPolygon::Create();
    alone->AddLoop(loop.Get());
    return alone->CalculateCentroid(centroid);
}

void Centroid(benchmark::State& state, Edges edges, bool library) {
    const long long polygonWithLoop =
        PolygonWithLoopBytes(ShapeCache::Polygon(edges, kLoops, kCurves));
    MeasurePeak(
        state, edges,
        [library](const IPolygon& p) {
            Vector2d centroid;  // on the stack: no heap of its own
            return library ? kUtil.GetCentroid(&p, kLoopIndex, centroid)
                           : DirectCentroid(p, centroid);
        },
        [](bool found) { return found; },
        [polygonWithLoop](long long, long long loopCopy) { return loopCopy + polygonWithLoop; });
}

void Register() {
    for (const Edges edges : {Edges::kStraight, Edges::kMixed}) {
        for (const char* operation : {"GetLoopCurveCount", "GetLoopBox", "IsLoopAnticlockwise",
                                      "IsLoopRectangle", "GetLoopCurves"}) {
            const std::string name =
                std::string("mem/") + operation + "/" + EdgesName(edges) + "/L16/lib/262144";
            const std::string op = operation;
            benchmark::RegisterBenchmark(
                name.c_str(), [=](benchmark::State& state) { OneLoopQuery(state, edges, op); })
                ->Iterations(1)
                ->Unit(benchmark::kMillisecond);
        }
        for (const bool library : {true, false}) {
            const std::string suffix = std::string("/") + EdgesName(edges) + "/L16/" +
                                       (library ? "lib" : "direct") + "/262144";
            benchmark::RegisterBenchmark(
                ("mem/GetAllCurves" + suffix).c_str(),
                [=](benchmark::State& state) { AllCurves(state, edges, library); })
                ->Iterations(1)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(
                ("mem/GetCentroid" + suffix).c_str(),
                [=](benchmark::State& state) { Centroid(state, edges, library); })
                ->Iterations(1)
                ->Unit(benchmark::kMillisecond);
        }
    }
}

}  // namespace

}  // namespace tamo::bench

int main(int argc, char** argv) {
    // The counts are only worth anything if the platform's own objects go through the operators
    // above: make one and see.
    const long long before = g_current.load();
    {
        const brel::OwnerPtr<brel::IPolyCurve> probe = brel::IPolyCurve::Create();
        if (g_current.load() <= before) {
            std::fprintf(stderr, "the platform's allocations are not counted\n");
            return 1;
        }
    }
    const brel::ScopedDebugSink quiet([](const brel::DebugWarning&) {});
    tamo::bench::Register();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
