// Every operation of tamo::TamoPolygonUtil against the platform calls it stands for, written out
// here: the least sequence of calls its contract requires, with the checks a caller writing it by
// hand would keep. Each pair runs on the same shape, so the ratio library / direct is what the
// library adds.
//
// Names: op/<Operation>/<straight|mixed>/<L1|L16>/<lib|direct>/<curves per loop>, and for
// MakeCurveClosed op/MakeCurveClosed/<straight|mixed>/<closed|open>/<lib|direct>/<curves>.
// Operations on one loop work on the polygon's last loop. big/GetLoopCurveCount/straight/L1/<lib|
// direct>/1048576 asks the one loop of 1,048,576 curves: the copy it takes (GetLoop) shares the
// loop's storage, so the answer costs what it costs on 4 curves.
//
// The static operations that may change their argument:
// - GetCurvesCount4LoopInPolygon runs on the shared polygon itself. Its loops are regular already
//   (see BenchShapes.h), so the first Regularize walks every loop, changes nothing and leaves the
//   polygon marked regular for those tolerances; the timed calls find the mark (O(1)) and count
//   the loop's curves. The answer is checked against the curve count, which would drop had
//   anything been merged or dropped.
// - MakeCurveClosed runs on a closed loop, which it leaves as it is, and on an open chain, which
//   it closes: every iteration takes a fresh copy of the chain from a batch made with timing
//   paused, the batch sized so that pausing costs next to nothing per iteration.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "BenchRegistry.h"
#include "BenchShapes.h"
#include "BrelMathInterface/Constants.h"
#include "BrelMathInterface/Vector3d.h"
#include "TamoVekPolygonUtils.h"

namespace tamo::bench {

namespace {

using brel::Box3d;
using brel::Constants;
using brel::CurveList;
using brel::Vector3d;

enum class Side { kLibrary, kDirect };

const char* SideName(Side side) {
    return side == Side::kLibrary ? "lib" : "direct";
}

// What one benchmark runs on.
struct Shape {
    Edges edges;
    int loopCount;
    int curveCount;
    const IPolygon* polygon;
    int loopIndex;     // the loop the one-loop operations ask about: the last
    Vector2d center;   // the center of that loop
    bool isRectangle;  // that loop is a rectangle (the straight 4-gon)
};

Shape ShapeFor(benchmark::State& state, Edges edges, int loopCount) {
    const int curveCount = static_cast<int>(state.range(0));
    const int loopIndex = loopCount - 1;
    return Shape{edges,
                 loopCount,
                 curveCount,
                 &ShapeCache::Polygon(edges, loopCount, curveCount),
                 loopIndex,
                 Vector2d(2.5 * kRadius * loopIndex, 0.0),
                 edges == Edges::kStraight && curveCount == 4};
}

const TamoPolygonUtil kUtil;

// Runs `call` in the timed loop, keeping its last answer, and checks that answer once timing is
// over: a benchmark that measured the wrong thing ends with an error instead of a time.
template <class Call, class Check>
void Measure(benchmark::State& state, Call call, Check check) {
    decltype(call()) answer{};
    for (auto _ : state) {
        answer = call();
        benchmark::DoNotOptimize(answer);
    }
    if (!check(answer)) {
        state.SkipWithError("wrong answer");
    }
    state.SetComplexityN(state.range(0));
}

bool Near(const Vector2d& a, const Vector2d& b) {
    return (a - b).Length() <= 1e-6 * kRadius;
}

bool IsUnit(const Vector2d& v) {
    return std::abs(v.Length() - 1.0) <= 1e-9;
}

// ---- the direct sequences -------------------------------------------------------------------

OwnerPtr<IPolyCurve> DirectLoop(const IPolygon* p, int i) {
    if (i >= p->GetLoopCount()) {
        return {};
    }
    return p->GetLoop(i);
}

int DirectLoopCurveCount(const IPolygon* p, int i) {
    const OwnerPtr<IPolyCurve> loop = DirectLoop(p, i);
    return loop ? loop->GetCurveCount() : 0;
}

Box3d DirectLoopBox(const IPolygon* p, int i) {
    const OwnerPtr<IPolyCurve> loop = DirectLoop(p, i);
    return loop ? loop->GetBox() : Box3d();
}

bool DirectLoopAnticlockwise(const IPolygon* p, int i) {
    const OwnerPtr<IPolyCurve> loop = DirectLoop(p, i);
    return loop && loop->IsAnticlockwise();
}

bool DirectLoopRectangle(const IPolygon* p, int i) {
    const OwnerPtr<IPolyCurve> loop = DirectLoop(p, i);
    return loop && loop->IsRectangle();
}

bool DirectRectangle(const IPolygon* p) {
    if (p->GetLoopCount() != 1) {
        return false;
    }
    const OwnerPtr<IPolyCurve> loop = p->GetLoop(0);
    return loop && loop->IsRectangle();
}

bool DirectCentroid(const IPolygon* p, int i, Vector2d& centroid) {
    const OwnerPtr<IPolyCurve> loop = DirectLoop(p, i);
    if (!loop) {
        return false;
    }
    const OwnerPtr<IPolygon> alone = IPolygon::Create();
    alone->AddLoop(loop.Get());
    return alone->CalculateCentroid(centroid);
}

CurveList DirectLoopCurves(const IPolygon* p, int i) {
    CurveList curves;
    const OwnerPtr<IPolyCurve> loop = DirectLoop(p, i);
    if (loop) {
        loop->GetCurves(curves);
    }
    return curves;
}

CurveList DirectAllCurves(const IPolygon* p) {
    CurveList curves;
    const int loopCount = p->GetLoopCount();
    for (int i = 0; i < loopCount; ++i) {
        const OwnerPtr<IPolyCurve> loop = p->GetLoop(i);
        if (loop) {
            loop->GetCurves(curves);
        }
    }
    return curves;
}

int DirectCurveCount(const IPolygon* p) {
    int count = 0;
    const int loopCount = p->GetLoopCount();
    for (int i = 0; i < loopCount; ++i) {
        const OwnerPtr<IPolyCurve> loop = p->GetLoop(i);
        if (loop) {
            count += loop->GetCurveCount();
        }
    }
    return count;
}

int DirectRegularisedCount(OwnerPtr<IPolygon>& polygon, int i) {
    if (i >= polygon->GetLoopCount()) {
        return -1;
    }
    polygon->Regularize(Constants::MIN_MODEL_SIZE, Constants::ANGLE_EPS);
    const OwnerPtr<IPolyCurve> loop = polygon->GetLoop(i);
    if (!loop) {
        return -1;
    }
    CurveList curves;
    loop->GetCurves(curves);
    return static_cast<int>(curves.size());
}

void DirectTraverse(const IPolygon* p, const CurveVisitor& visitor) {
    const int loopCount = p->GetLoopCount();
    for (int i = 0; i < loopCount; ++i) {
        const OwnerPtr<IPolyCurve> loop = p->GetLoop(i);
        if (!loop) {
            continue;
        }
        const int curveCount = loop->GetCurveCount();
        for (int j = 0; j < curveCount; ++j) {
            const OwnerPtr<ICurve2d> curve = loop->GetCurve(j);
            if (!visitor(curve.Get(), i, j)) {
                return;
            }
        }
    }
}

// The tolerance is Constants::MIN_MODEL_SIZE, which is not zero here.
bool DirectLongEdgeDir(const IPolygon* p, int i, Vector2d& direction) {
    const CurveList curves = DirectLoopCurves(p, i);
    const double tolerance = Constants::MIN_MODEL_SIZE;
    const ICurve2d* longest = nullptr;
    double maxLength = 0.0;
    for (const OwnerPtr<ICurve2d>& curve : curves) {
        if (!curve) {
            continue;
        }
        const double length = curve->GetLength();
        if (length - maxLength > tolerance) {
            longest = curve.Get();
            maxLength = length;
        }
    }
    if (longest == nullptr) {
        return false;
    }
    direction = longest->GetTangentAt(longest->GetParameterRange().Middle());
    return true;
}

Vector2d DirectFirstEndTangent(const IPolygon* p) {
    const OwnerPtr<IPolyCurve> loop = DirectLoop(p, 0);
    if (!loop || loop->GetCurveCount() <= 0) {
        return Vector2d::Zero;
    }
    const OwnerPtr<ICurve2d> curve = loop->GetCurve(0);
    return curve ? curve->GetEndTangent() : Vector2d::Zero;
}

bool DirectMakeClosed(OwnerPtr<IPolyCurve>& loop) {
    if (!loop || loop->GetCurveCount() <= 0) {
        return false;
    }
    if (!loop->IsClosed()) {
        const int count = loop->GetCurveCount();
        const OwnerPtr<ICurve2d> first = loop->GetCurve(0);
        const OwnerPtr<ICurve2d> last = loop->GetCurve(count - 1);
        if (!first || !last) {
            return false;
        }
        loop->AppendCurve(ILine2d::Create(last->GetEndPoint(), first->GetStartPoint()));
    }
    const Vector3d size = loop->GetBox().GetSize();
    return size.GetX() > Constants::LENGTH_EPS && size.GetY() > Constants::LENGTH_EPS;
}

// ---- one benchmark per operation --------------------------------------------------------------

void LoopCurveCount(benchmark::State& state, Edges edges, int loops, Side side) {
    const Shape s = ShapeFor(state, edges, loops);
    Measure(
        state,
        [&] {
            return side == Side::kLibrary ? kUtil.GetLoopCurveCount(s.polygon, s.loopIndex)
                                          : DirectLoopCurveCount(s.polygon, s.loopIndex);
        },
        [&](int count) { return count == s.curveCount; });
}

void LoopBox(benchmark::State& state, Edges edges, int loops, Side side) {
    const Shape s = ShapeFor(state, edges, loops);
    Measure(
        state,
        [&] {
            return side == Side::kLibrary ? kUtil.GetLoopBox(s.polygon, s.loopIndex)
                                          : DirectLoopBox(s.polygon, s.loopIndex);
        },
        [&](const Box3d& box) {
            const Vector3d size = box.GetSize();
            return !box.IsEmpty() && size.GetX() > 1.3 * kRadius && size.GetX() < 2.5 * kRadius &&
                   box.GetMin().GetX() < s.center.GetX() && box.GetMax().GetX() > s.center.GetX();
        });
}

void LoopAnticlockwise(benchmark::State& state, Edges edges, int loops, Side side) {
    const Shape s = ShapeFor(state, edges, loops);
    Measure(
        state,
        [&] {
            return side == Side::kLibrary ? kUtil.IsLoopAnticlockwise(s.polygon, s.loopIndex)
                                          : DirectLoopAnticlockwise(s.polygon, s.loopIndex);
        },
        [](bool anticlockwise) { return anticlockwise; });
}

void LoopRectangle(benchmark::State& state, Edges edges, int loops, Side side) {
    const Shape s = ShapeFor(state, edges, loops);
    Measure(
        state,
        [&] {
            return side == Side::kLibrary ? kUtil.IsLoopRectangle(s.polygon, s.loopIndex, 1.0)
                                          : DirectLoopRectangle(s.polygon, s.loopIndex);
        },
        [&](bool rectangle) { return rectangle == s.isRectangle; });
}

void Rectangle(benchmark::State& state, Edges edges, int loops, Side side) {
    const Shape s = ShapeFor(state, edges, loops);
    Measure(
        state,
        [&] {
            return side == Side::kLibrary ? kUtil.IsRectangle(s.polygon, 1.0)
                                          : DirectRectangle(s.polygon);
        },
        [&](bool rectangle) { return rectangle == (s.isRectangle && s.loopCount == 1); });
}

struct CentroidAnswer {
    bool found = false;
    Vector2d centroid;
};

void Centroid(benchmark::State& state, Edges edges, int loops, Side side) {
    const Shape s = ShapeFor(state, edges, loops);
    Measure(
        state,
        [&] {
            CentroidAnswer answer;
            answer.found = side == Side::kLibrary
                               ? kUtil.GetCentroid(s.polygon, s.loopIndex, answer.centroid)
                               : DirectCentroid(s.polygon, s.loopIndex, answer.centroid);
            return answer;
        },
        [&](const CentroidAnswer& answer) {
            return answer.found && Near(answer.centroid, s.center);
        });
}

void LoopCurves(benchmark::State& state, Edges edges, int loops, Side side) {
    const Shape s = ShapeFor(state, edges, loops);
    Measure(
        state,
        [&] {
            return side == Side::kLibrary ? kUtil.GetLoopCurves(s.polygon, s.loopIndex)
                                          : DirectLoopCurves(s.polygon, s.loopIndex);
        },
        [&](const CurveList& curves) { return curves.size() == std::size_t(s.curveCount); });
}

void AllCurves(benchmark::State& state, Edges edges, int loops, Side side) {
    const Shape s = ShapeFor(state, edges, loops);
    Measure(
        state,
        [&] {
            return side == Side::kLibrary ? kUtil.GetAllCurves(s.polygon)
                                          : DirectAllCurves(s.polygon);
        },
        [&](const CurveList& curves) {
            return curves.size() == std::size_t(s.curveCount) * std::size_t(s.loopCount);
        });
}

void CurveCount(benchmark::State& state, Edges edges, int loops, Side side) {
    const Shape s = ShapeFor(state, edges, loops);
    Measure(
        state,
        [&] {
            return side == Side::kLibrary ? kUtil.GetCurveCount(s.polygon)
                                          : DirectCurveCount(s.polygon);
        },
        [&](int count) { return count == s.curveCount * s.loopCount; });
}

void RegularisedCount(benchmark::State& state, Edges edges, int loops, Side side) {
    const Shape s = ShapeFor(state, edges, loops);
    OwnerPtr<IPolygon>& owner = ShapeCache::PolygonOwner(edges, loops, s.curveCount);
    Measure(
        state,
        [&] {
            return side == Side::kLibrary
                       ? TamoPolygonUtil::GetCurvesCount4LoopInPolygon(owner, s.loopIndex)
                       : DirectRegularisedCount(owner, s.loopIndex);
        },
        [&](int count) {
            return count == s.curveCount && owner.Get() == s.polygon &&
                   owner->GetLoopCount() == s.loopCount;
        });
}

void Traverse(benchmark::State& state, Edges edges, int loops, Side side) {
    const Shape s = ShapeFor(state, edges, loops);
    long visited = 0;
    const CurveVisitor visitor = [&visited](const ICurve2d* curve, int, int) {
        visited += curve != nullptr ? 1 : 0;
        return true;
    };
    Measure(
        state,
        [&] {
            visited = 0;
            if (side == Side::kLibrary) {
                kUtil.TraverseAllCurves(s.polygon, visitor);
            } else {
                DirectTraverse(s.polygon, visitor);
            }
            return visited;
        },
        [&](long count) { return count == long(s.curveCount) * s.loopCount; });
}

struct DirectionAnswer {
    bool found = false;
    Vector2d direction;
};

void LongEdgeDir(benchmark::State& state, Edges edges, int loops, Side side) {
    const Shape s = ShapeFor(state, edges, loops);
    Measure(
        state,
        [&] {
            DirectionAnswer answer;
            answer.found = side == Side::kLibrary
                               ? kUtil.GetLongEdgeDir(s.polygon, s.loopIndex, answer.direction)
                               : DirectLongEdgeDir(s.polygon, s.loopIndex, answer.direction);
            return answer;
        },
        [](const DirectionAnswer& answer) { return answer.found && IsUnit(answer.direction); });
}

void FirstEndTangent(benchmark::State& state, Edges edges, int loops, Side side) {
    const Shape s = ShapeFor(state, edges, loops);
    Measure(
        state,
        [&] {
            return side == Side::kLibrary ? kUtil.GetFirstCurvetEndTangent(s.polygon)
                                          : DirectFirstEndTangent(s.polygon);
        },
        [](const Vector2d& tangent) { return IsUnit(tangent); });
}

bool CloseLoop(OwnerPtr<IPolyCurve>& loop, Side side) {
    return side == Side::kLibrary ? TamoPolygonUtil::MakeCurveClosed(loop) : DirectMakeClosed(loop);
}

// On a closed loop: nothing to append, the box checked.
void MakeClosedOnClosed(benchmark::State& state, Edges edges, Side side) {
    const int curveCount = static_cast<int>(state.range(0));
    OwnerPtr<IPolyCurve> loop = ShapeCache::Polygon(edges, 1, curveCount).GetLoop(0);
    Measure(
        state, [&] { return CloseLoop(loop, side); },
        [&](bool accepted) { return accepted && loop->GetCurveCount() == curveCount; });
}

// Copies of the open chain are made with timing paused, this many curves' worth at a time (at
// most kMaxBatch copies, at least one).
constexpr std::size_t kBatchCurves = std::size_t(1) << 20;
constexpr std::size_t kMaxBatch = 4096;

// On an open chain: one closing segment appended per iteration, each time to a fresh copy.
void MakeClosedOnOpen(benchmark::State& state, Edges edges, Side side) {
    const int curveCount = static_cast<int>(state.range(0));
    const IPolyCurve& chain = ShapeCache::OpenChain(edges, curveCount);
    const std::size_t batch =
        std::clamp<std::size_t>(kBatchCurves / std::size_t(curveCount), 1, kMaxBatch);
    std::vector<OwnerPtr<IPolyCurve>> copies;
    copies.reserve(batch);
    std::size_t next = 0;
    bool allAccepted = true;
    for (auto _ : state) {
        if (next == copies.size()) {
            state.PauseTiming();
            copies.clear();  // the closed copies go with timing paused too
            for (std::size_t k = 0; k < batch; ++k) {
                copies.push_back(chain.Clone());
            }
            next = 0;
            state.ResumeTiming();
        }
        OwnerPtr<IPolyCurve>& loop = copies[next++];
        const bool accepted = CloseLoop(loop, side);
        benchmark::DoNotOptimize(accepted);
        allAccepted = allAccepted && accepted;
    }
    // Every copy used got its closing segment: the chain had curveCount - 1 curves.
    const bool closed =
        next > 0 && copies[next - 1]->GetCurveCount() == curveCount && copies[next - 1]->IsClosed();
    if (!allAccepted || !closed) {
        state.SkipWithError("wrong answer");
    }
    state.SetComplexityN(state.range(0));
}

using Operation = void (*)(benchmark::State&, Edges, int, Side);

struct NamedOperation {
    const char* name;
    Operation run;
};

constexpr NamedOperation kOperations[] = {
    {"GetLoopCurveCount", LoopCurveCount},
    {"GetLoopBox", LoopBox},
    {"IsLoopAnticlockwise", LoopAnticlockwise},
    {"IsLoopRectangle", LoopRectangle},
    {"IsRectangle", Rectangle},
    {"GetCentroid", Centroid},
    {"GetLoopCurves", LoopCurves},
    {"GetAllCurves", AllCurves},
    {"GetCurveCount", CurveCount},
    {"GetCurvesCount4LoopInPolygon", RegularisedCount},
    {"TraverseAllCurves", Traverse},
    {"GetLongEdgeDir", LongEdgeDir},
    {"GetFirstCurvetEndTangent", FirstEndTangent},
};

void WithSizes(benchmark::internal::Benchmark* benchmark) {
    for (int curves : {4, 64, 1024, 16384, 262144}) {
        benchmark->Arg(curves);
    }
    benchmark->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);
}

// The floor under every library call: one call into the library that does nothing
// (TamoPolygonUtil's copy assignment, exported and out of line, returns *this).
void BareLibraryCall(benchmark::State& state) {
    TamoPolygonUtil target;
    for (auto _ : state) {
        TamoPolygonUtil* result = &(target = kUtil);
        benchmark::DoNotOptimize(result);
    }
}

}  // namespace

void RegisterOperationBenchmarks() {
    benchmark::RegisterBenchmark("call/BareLibraryCall", BareLibraryCall);
    for (const Side side : {Side::kLibrary, Side::kDirect}) {
        const std::string name = std::string("big/GetLoopCurveCount/straight/L1/") + SideName(side);
        benchmark::RegisterBenchmark(
            name.c_str(),
            [=](benchmark::State& state) { LoopCurveCount(state, Edges::kStraight, 1, side); })
            ->Arg(1 << 20)
            ->Unit(benchmark::kMicrosecond);
    }
    for (const Edges edges : {Edges::kStraight, Edges::kMixed}) {
        for (const NamedOperation& operation : kOperations) {
            for (const int loops : {1, 16}) {
                for (const Side side : {Side::kLibrary, Side::kDirect}) {
                    const std::string name = std::string("op/") + operation.name + "/" +
                                             EdgesName(edges) + "/L" + std::to_string(loops) + "/" +
                                             SideName(side);
                    const Operation run = operation.run;
                    WithSizes(benchmark::RegisterBenchmark(
                        name.c_str(),
                        [=](benchmark::State& state) { run(state, edges, loops, side); }));
                }
            }
        }
        for (const bool open : {false, true}) {
            for (const Side side : {Side::kLibrary, Side::kDirect}) {
                const std::string name = std::string("op/MakeCurveClosed/") + EdgesName(edges) +
                                         (open ? "/open/" : "/closed/") + SideName(side);
                WithSizes(benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& state) {
                    if (open) {
                        MakeClosedOnOpen(state, edges, side);
                    } else {
                        MakeClosedOnClosed(state, edges, side);
                    }
                }));
            }
        }
    }
}

}  // namespace tamo::bench
