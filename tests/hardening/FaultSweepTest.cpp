// Every operation of tamo::TamoPolygonUtil, on a few polygons of the fault platform, with one
// fault at every position of the platform calls it makes: each call in turn throws, or gives an
// empty owner, a count of 0 or -1, a NaN, the opposite answer, a refusal, ... (FaultsFor).
//
// What each run must show:
// - an injected exception reaches the caller as it was thrown (type and message);
// - no object of the platform is left alive or released twice, on any path;
// - the caller's polygon is not changed, the caller's owner is neither reset nor replaced, and
//   out parameters are left alone where the operation does not succeed;
// - the result, the warnings and the platform calls made are those of the operation's model
//   below, which follows the contract in TamoVekPolygonUtils.h, run under the same fault.
// The sweep also has to produce every warning that an operation's contract names, and no other,
// so that it cannot pass by never reaching the paths that warn.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "BrelDevService/DebugMessageMgr.h"
#include "BrelMathInterface/Constants.h"
#include "FaultPlatform.h"
#include "TamoVekPolygonUtils.h"

namespace tamo::hardening {
namespace {

const Vector2d kUntouched(-7.25, 9.5);  // out parameters start as this

// ---------------------------------------------------------------------------------------------
// The models: what each operation's contract says it does, as the platform calls it makes and
// the warnings it sends. They run on the same platform as the library, so a fault at a position
// hits the same call in both as long as both make the same calls.

const wchar_t* const kGeometry = L"shuttering-geometry";
const wchar_t* const kLoopClosing = L"shuttering-loop-closing";

void Warn(const char* function, const wchar_t* message, const wchar_t* maintainer = kGeometry) {
    brel::DebugMessageMgr::GetDebugMessageMgr().ShowDebugWarn(
        "model", 0, std::string("tamo::TamoPolygonUtil::") + function, message, maintainer, L"");
}

// "No such loop": a null polygon, an index outside [0, loop count), a loop not supplied.
OwnerPtr<IPolyCurve> LoopOf(const IPolygon* polygon, int index) {
    if (polygon == nullptr || index < 0 || index >= polygon->GetLoopCount()) {
        return OwnerPtr<IPolyCurve>();
    }
    return polygon->GetLoop(index);
}

CurveList ModelLoopCurves(const IPolygon* polygon, int index) {
    CurveList curves;
    if (polygon == nullptr) {
        Warn("GetLoopCurves", L"pIPolygon为空");
        return curves;
    }
    const OwnerPtr<IPolyCurve> loop = LoopOf(polygon, index);
    if (!loop) {
        Warn("GetLoopCurves", L"pLoop为空");
        return curves;
    }
    loop->GetCurves(curves);
    return curves;
}

CurveList ModelAllCurves(const IPolygon* polygon) {
    CurveList curves;
    const int loopCount = polygon != nullptr ? polygon->GetLoopCount() : 0;
    for (int i = 0; i < loopCount; ++i) {
        if (const OwnerPtr<IPolyCurve> loop = LoopOf(polygon, i)) {
            loop->GetCurves(curves);
        } else {
            Warn("GetAllCurves", L"pLoop为空");
        }
    }
    return curves;
}

int ModelCurveCount(const IPolygon* polygon) {
    int count = 0;
    const int loopCount = polygon != nullptr ? polygon->GetLoopCount() : 0;
    for (int i = 0; i < loopCount; ++i) {
        if (const OwnerPtr<IPolyCurve> loop = LoopOf(polygon, i)) {
            count += loop->GetCurveCount();
        }
    }
    return count;
}

bool ModelCentroid(const IPolygon* polygon, int index, Vector2d& centroid) {
    const OwnerPtr<IPolyCurve> loop = LoopOf(polygon, index);
    if (!loop) {
        return false;
    }
    const OwnerPtr<IPolygon> alone = IPolygon::Create();
    if (!alone) {
        return false;
    }
    alone->AddLoop(loop.Get());
    return alone->CalculateCentroid(centroid);
}

int ModelCount4Loop(OwnerPtr<IPolygon>& owner, int index) {
    if (!owner || index < 0 || index >= owner->GetLoopCount()) {
        return -1;
    }
    owner->Regularize(brel::Constants::MIN_MODEL_SIZE, brel::Constants::ANGLE_EPS);
    const OwnerPtr<IPolyCurve> loop = owner->GetLoop(index);
    if (!loop) {
        return -1;
    }
    CurveList curves;
    loop->GetCurves(curves);
    return static_cast<int>(curves.size());
}

void ModelTraverse(const IPolygon* polygon, const CurveVisitor& visitor) {
    const int loopCount = polygon != nullptr ? polygon->GetLoopCount() : 0;
    for (int i = 0; i < loopCount; ++i) {
        const OwnerPtr<IPolyCurve> loop = LoopOf(polygon, i);
        if (!loop) {
            Warn("TraverseAllCurves", L"pLoop为空");
            continue;
        }
        const int curveCount = loop->GetCurveCount();
        for (int k = 0; k < curveCount; ++k) {
            if (!visitor(loop->GetCurve(k).Get(), i, k)) {
                return;
            }
        }
    }
}

bool ModelLongEdgeDir(const IPolygon* polygon, int index, Vector2d& direction) {
    const CurveList curves = ModelLoopCurves(polygon, index);
    if (curves.empty()) {
        return false;
    }
    const ICurve2d* longest = nullptr;
    double longestLength = 0.0;
    for (const OwnerPtr<ICurve2d>& item : curves) {
        if (!item) {
            Warn("GetLongEdgeDir", L"item为空");
            continue;
        }
        const double length = item->GetLength();
        double tolerance = brel::Constants::MIN_MODEL_SIZE;
        if (tolerance == 0.0) {
            tolerance = std::max(1e-12, std::fabs(length) * 1e-12);
        }
        if (length - longestLength > tolerance) {
            longest = item.Get();
            longestLength = length;
        }
    }
    if (longest == nullptr) {
        Warn("GetLongEdgeDir", L"pMaxLenCurve为空");
        return false;
    }
    direction = longest->GetTangentAt(longest->GetParameterRange().Middle());
    return true;
}

Vector2d ModelFirstEndTangent(const IPolygon* polygon) {
    const OwnerPtr<IPolyCurve> loop = LoopOf(polygon, 0);
    if (!loop) {
        return Vector2d::Zero;
    }
    if (loop->GetCurveCount() <= 0) {
        Warn("GetFirstCurvetEndTangent", L"pLoop为空");
        return Vector2d::Zero;
    }
    const OwnerPtr<ICurve2d> curve = loop->GetCurve(0);
    if (!curve) {
        Warn("GetFirstCurvetEndTangent", L"pCurve为空");
        return Vector2d::Zero;
    }
    return curve->GetEndTangent();
}

bool ModelMakeClosed(OwnerPtr<IPolyCurve>& owner) {
    if (!owner || owner->GetCurveCount() <= 0) {
        Warn("MakeCurveClosed", L"opLoop指针为空", kLoopClosing);
        return false;
    }
    if (!owner->IsClosed()) {
        const int count = owner->GetCurveCount();
        const OwnerPtr<ICurve2d> first = owner->GetCurve(0);
        const OwnerPtr<ICurve2d> last = owner->GetCurve(count - 1);
        if (!first || !last) {
            Warn("MakeCurveClosed", L"第一个或最后一个曲线指针为空", kLoopClosing);
            return false;
        }
        const Vector2d start = first->GetStartPoint();
        const Vector2d end = last->GetEndPoint();
        owner->AppendCurve(OwnerPtr<ICurve2d>(ILine2d::Create(end, start)));
    }
    const brel::Vector3d size = owner->GetBox().GetSize();
    if (size.GetX() > brel::Constants::LENGTH_EPS && size.GetY() > brel::Constants::LENGTH_EPS) {
        return true;
    }
    Warn("MakeCurveClosed", L"窄边小于1mm", kLoopClosing);
    return false;
}

// ---------------------------------------------------------------------------------------------
// The operations, each as the library gives it and as its model does, rendered as text.

// What an operation is given. The owners are the caller's, made afresh for every run.
struct Subject {
    const IPolygon* polygon = nullptr;
    OwnerPtr<IPolygon> polygonOwner;
    OwnerPtr<IPolyCurve> loopOwner;
    int index = 0;
};

enum class Takes { kPolygon, kIndexedPolygon, kPolygonOwner, kLoopOwner };

using Side = std::function<std::string(Subject&)>;

struct Operation {
    const char* name;
    Takes takes;
    Side library;
    Side model;
    // The warnings ("function: message") that the contract lets this operation send; the sweep
    // must see every one of them.
    std::set<std::string> warnings;
};

std::string Bool(bool value) {
    return value ? "true" : "false";
}

// Renders and then releases the curves.
std::string Curves(CurveList curves) {
    std::string text = "[";
    for (const OwnerPtr<ICurve2d>& curve : curves) {
        text += (text.size() > 1 ? " " : "") + Text(curve.Get());
    }
    return text + "]";
}

// A visitor that records each visit and counts as a platform call.
CurveVisitor Recorder(std::string& visits) {
    return [&visits](const ICurve2d* curve, int loop, int index) {
        EXPECT_TRUE(curve == nullptr || IsAlive(curve)) << "visited a curve that is not alive";
        visits += " " + Text(curve);
        return CountVisit("(" + std::to_string(loop) + ", " + std::to_string(index) + ")");
    };
}

// The library's out parameter on a path where it answered false: untouched.
void ExpectUntouched(const Vector2d& out, const char* what) {
    EXPECT_EQ(Text(out), Text(kUntouched)) << what << " written although the answer is false";
}

const std::string kGetLoopCurves = "tamo::TamoPolygonUtil::GetLoopCurves: ";

std::vector<Operation> Operations() {
    const TamoPolygonUtil util;
    return {
        {"GetLoopCurveCount",
         Takes::kIndexedPolygon,
         [util](Subject& s) { return std::to_string(util.GetLoopCurveCount(s.polygon, s.index)); },
         [](Subject& s) {
             const OwnerPtr<IPolyCurve> loop = LoopOf(s.polygon, s.index);
             return std::to_string(loop ? loop->GetCurveCount() : 0);
         },
         {}},
        {"GetLoopBox",
         Takes::kIndexedPolygon,
         [util](Subject& s) { return Text(util.GetLoopBox(s.polygon, s.index)); },
         [](Subject& s) {
             const OwnerPtr<IPolyCurve> loop = LoopOf(s.polygon, s.index);
             return Text(loop ? loop->GetBox() : Box3d());
         },
         {}},
        {"IsLoopAnticlockwise",
         Takes::kIndexedPolygon,
         [util](Subject& s) { return Bool(util.IsLoopAnticlockwise(s.polygon, s.index)); },
         [](Subject& s) {
             const OwnerPtr<IPolyCurve> loop = LoopOf(s.polygon, s.index);
             return Bool(loop && loop->IsAnticlockwise());
         },
         {}},
        {"IsLoopRectangle",
         Takes::kIndexedPolygon,
         [util](Subject& s) { return Bool(util.IsLoopRectangle(s.polygon, s.index, -3.5)); },
         [](Subject& s) {
             const OwnerPtr<IPolyCurve> loop = LoopOf(s.polygon, s.index);
             return Bool(loop && loop->IsRectangle());
         },
         {}},
        {"IsRectangle",
         Takes::kPolygon,
         [util](Subject& s) { return Bool(util.IsRectangle(s.polygon, 1e9)); },
         [](Subject& s) {
             if (s.polygon == nullptr || s.polygon->GetLoopCount() != 1) {
                 return Bool(false);
             }
             const OwnerPtr<IPolyCurve> loop = LoopOf(s.polygon, 0);
             return Bool(loop && loop->IsRectangle());
         },
         {}},
        {"GetCentroid",
         Takes::kIndexedPolygon,
         [util](Subject& s) {
             Vector2d centroid = kUntouched;
             const bool found = util.GetCentroid(s.polygon, s.index, centroid);
             // What the platform wrote on failure stays; otherwise nothing is written.
             if (!found && !CentroidWrittenInRun()) {
                 ExpectUntouched(centroid, "centroid");
             }
             return Bool(found) + " " + Text(centroid);
         },
         [](Subject& s) {
             Vector2d centroid = kUntouched;
             const bool found = ModelCentroid(s.polygon, s.index, centroid);
             return Bool(found) + " " + Text(centroid);
         },
         {}},
        {"GetLoopCurves",
         Takes::kIndexedPolygon,
         [util](Subject& s) { return Curves(util.GetLoopCurves(s.polygon, s.index)); },
         [](Subject& s) { return Curves(ModelLoopCurves(s.polygon, s.index)); },
         {kGetLoopCurves + "pIPolygon为空", kGetLoopCurves + "pLoop为空"}},
        {"GetAllCurves",
         Takes::kPolygon,
         [util](Subject& s) { return Curves(util.GetAllCurves(s.polygon)); },
         [](Subject& s) { return Curves(ModelAllCurves(s.polygon)); },
         {"tamo::TamoPolygonUtil::GetAllCurves: pLoop为空"}},
        {"GetCurveCount",
         Takes::kPolygon,
         [util](Subject& s) { return std::to_string(util.GetCurveCount(s.polygon)); },
         [](Subject& s) { return std::to_string(ModelCurveCount(s.polygon)); },
         {}},
        {"GetCurvesCount4LoopInPolygon",
         Takes::kPolygonOwner,
         [](Subject& s) {
             return std::to_string(
                 TamoPolygonUtil::GetCurvesCount4LoopInPolygon(s.polygonOwner, s.index));
         },
         [](Subject& s) { return std::to_string(ModelCount4Loop(s.polygonOwner, s.index)); },
         {}},
        {"TraverseAllCurves",
         Takes::kPolygon,
         [util](Subject& s) {
             std::string visits;
             util.TraverseAllCurves(s.polygon, Recorder(visits));
             return "visited" + visits;
         },
         [](Subject& s) {
             std::string visits;
             ModelTraverse(s.polygon, Recorder(visits));
             return "visited" + visits;
         },
         {"tamo::TamoPolygonUtil::TraverseAllCurves: pLoop为空"}},
        {"GetLongEdgeDir",
         Takes::kIndexedPolygon,
         [util](Subject& s) {
             Vector2d direction = kUntouched;
             const bool found = util.GetLongEdgeDir(s.polygon, s.index, direction);
             if (!found) {
                 ExpectUntouched(direction, "direction");
             }
             return Bool(found) + " " + Text(direction);
         },
         [](Subject& s) {
             Vector2d direction = kUntouched;
             const bool found = ModelLongEdgeDir(s.polygon, s.index, direction);
             return Bool(found) + " " + Text(direction);
         },
         {kGetLoopCurves + "pIPolygon为空", kGetLoopCurves + "pLoop为空",
          "tamo::TamoPolygonUtil::GetLongEdgeDir: item为空",
          "tamo::TamoPolygonUtil::GetLongEdgeDir: pMaxLenCurve为空"}},
        {"GetFirstCurvetEndTangent",
         Takes::kPolygon,
         [util](Subject& s) { return Text(util.GetFirstCurvetEndTangent(s.polygon)); },
         [](Subject& s) { return Text(ModelFirstEndTangent(s.polygon)); },
         {"tamo::TamoPolygonUtil::GetFirstCurvetEndTangent: pLoop为空",
          "tamo::TamoPolygonUtil::GetFirstCurvetEndTangent: pCurve为空"}},
        {"MakeCurveClosed",
         Takes::kLoopOwner,
         [](Subject& s) { return Bool(TamoPolygonUtil::MakeCurveClosed(s.loopOwner)); },
         [](Subject& s) { return Bool(ModelMakeClosed(s.loopOwner)); },
         {"tamo::TamoPolygonUtil::MakeCurveClosed: opLoop指针为空",
          "tamo::TamoPolygonUtil::MakeCurveClosed: 第一个或最后一个曲线指针为空",
          "tamo::TamoPolygonUtil::MakeCurveClosed: 窄边小于1mm"}},
    };
}

// ---------------------------------------------------------------------------------------------
// The polygons.

LoopData Through(const std::vector<Vector2d>& points, bool closed = true) {
    LoopData loop;
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        loop.push_back({points[i], points[i + 1]});
    }
    if (closed) {
        loop.push_back({points.back(), points.front()});
    }
    return loop;
}

struct Fixture {
    const char* name;
    std::optional<PolygonData> polygon;  // none: a null polygon, an empty owner
};

const std::vector<Fixture>& Fixtures() {
    static const std::vector<Fixture> fixtures = {
        {"null", std::nullopt},
        {"one-loop", PolygonData{Through({{0, 0}, {20, 0}, {20, 5}, {0, 5}})}},
        {"loop-with-hole", PolygonData{Through({{0, 0}, {10, 0}, {10, 10}, {0, 10}}),
                                       Through({{2, 2}, {2, 4}, {4, 4}, {4, 2}})}},
        {"open-chain", PolygonData{Through({{0, 0}, {10, 0}, {10, 5}, {5, 5}}, false)}},
        // A narrow strip, a loop the polygon does not supply, a loop of one zero-length line.
        {"missing-loop", PolygonData{Through({{0, 0}, {10, 0}, {10, 0.5}, {0, 0.5}}), std::nullopt,
                                     LoopData{{{3, 3}, {3, 3}}}}},
    };
    return fixtures;
}

// The indices an operation is asked about on a fixture: every loop and one beyond each end for
// the indexed ones, every supplied loop for MakeCurveClosed, 0 alone where there is no polygon.
std::vector<int> IndicesFor(const Operation& op, const Fixture& fixture) {
    if (!fixture.polygon || op.takes == Takes::kPolygon) {
        return {0};
    }
    const int loopCount = static_cast<int>(fixture.polygon->size());
    std::vector<int> indices;
    for (int i = -1; i <= loopCount; ++i) {
        const bool supplied = i >= 0 && i < loopCount && (*fixture.polygon)[i];
        if (op.takes != Takes::kLoopOwner || supplied) {
            indices.push_back(i);
        }
    }
    return indices;
}

// ---------------------------------------------------------------------------------------------
// One run.

struct Outcome {
    std::string text;  // result or exception, warnings, and the caller's object after the call
    std::vector<std::string> trace;
    std::vector<Call> calls;
    std::vector<std::string> warnings;  // "function: message"
    std::string injected;               // message of the exception injected, if any
};

Outcome RunOnce(const Operation& op, const Side& side, const Fixture& fixture,
                const IPolygon* shared, int index, std::size_t position, Fault fault) {
    Subject subject;
    subject.polygon = shared;
    subject.index = index;
    if (fixture.polygon && op.takes == Takes::kPolygonOwner) {
        subject.polygonOwner = MakePolygon(*fixture.polygon);
    }
    if (fixture.polygon && op.takes == Takes::kLoopOwner) {
        subject.loopOwner = MakeLoop(*(*fixture.polygon)[static_cast<std::size_t>(index)]);
    }
    const IPolygon* const heldPolygon = subject.polygonOwner.Get();
    const IPolyCurve* const heldLoop = subject.loopOwner.Get();
    const int liveBefore[kKinds] = {Live(Kind::kPolygon), Live(Kind::kLoop), Live(Kind::kLine)};

    BeginRun(position, fault);
    std::string result;
    try {
        result = side(subject);
    } catch (const InjectedFault& error) {
        result = std::string("throws ") +
                 (typeid(error) == typeid(InjectedFault) ? "InjectedFault" : typeid(error).name()) +
                 ": " + error.what();
    } catch (const std::exception& error) {
        result = std::string("throws unexpected ") + typeid(error).name() + ": " + error.what();
    }
    RunRecord record = EndRun();

    Outcome outcome;
    outcome.text = result + " | warnings:";
    for (const Warning& warning : record.warnings) {
        outcome.text +=
            " [" + warning.function + ": " + warning.message + " (" + warning.maintainer + ")]";
        outcome.warnings.push_back(warning.function + ": " + warning.message);
    }
    // Whatever path the call took, everything it made is released again and the caller's own
    // objects are alive, in the caller's owner.
    const char* const kinds[kKinds] = {"polygons", "loops", "lines"};
    for (const Kind kind : {Kind::kPolygon, Kind::kLoop, Kind::kLine}) {
        const int k = static_cast<int>(kind);
        EXPECT_EQ(Live(kind), liveBefore[k]) << kinds[k] << " alive after the call";
    }
    EXPECT_EQ(subject.polygonOwner.Get(), heldPolygon) << "the caller's owner was replaced";
    EXPECT_EQ(subject.loopOwner.Get(), heldLoop) << "the caller's owner was replaced";
    EXPECT_TRUE(heldPolygon == nullptr || IsAlive(heldPolygon));
    EXPECT_TRUE(heldLoop == nullptr || IsAlive(heldLoop));
    for (const std::string& error : record.errors) {
        ADD_FAILURE() << error;
    }
    if (heldPolygon != nullptr && IsAlive(heldPolygon)) {
        outcome.text += " | caller's polygon: " + Text(*DataOf(heldPolygon));
    }
    if (heldLoop != nullptr && IsAlive(heldLoop)) {
        outcome.text += " | caller's loop: " + Text(*DataOf(heldLoop));
    }
    for (const Call& call : record.trace) {
        outcome.trace.push_back(call.text);
    }
    outcome.calls = std::move(record.trace);
    outcome.injected = std::move(record.thrown);
    return outcome;
}

std::string Context(const Operation& op, const Fixture& fixture, int index) {
    std::string context = std::string(op.name) + " on " + fixture.name;
    if (op.takes != Takes::kPolygon && fixture.polygon) {
        context += ", index " + std::to_string(index);
    }
    return context;
}

void PrintTo(const Operation& op, std::ostream* os) {
    *os << op.name;
}

class FaultSweepTest : public ::testing::TestWithParam<Operation> {
protected:
    Installation m_platform;
};

std::string OperationName(const ::testing::TestParamInfo<Operation>& info) {
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(EveryOperation, FaultSweepTest, ::testing::ValuesIn(Operations()),
                         OperationName);

TEST_P(FaultSweepTest, EveryFaultAtEveryCallKeepsTheContract) {
    const Operation& op = GetParam();
    std::set<std::string> warningsSeen;
    int runs = 0;
    int mismatches = 0;
    constexpr int kMaxMismatches = 10;  // enough to see a pattern, short enough to read

    for (const Fixture& fixture : Fixtures()) {
        const OwnerPtr<IPolygon> shared =
            fixture.polygon ? MakePolygon(*fixture.polygon) : OwnerPtr<IPolygon>();
        for (const int index : IndicesFor(op, fixture)) {
            const std::string context = Context(op, fixture, index);
            SCOPED_TRACE(context);
            const Outcome clean =
                RunOnce(op, op.library, fixture, shared.Get(), index, 0, Fault::kNone);
            const Outcome cleanModel =
                RunOnce(op, op.model, fixture, shared.Get(), index, 0, Fault::kNone);
            EXPECT_EQ(clean.trace, cleanModel.trace) << "without faults";
            EXPECT_EQ(clean.text, cleanModel.text) << "without faults";
            warningsSeen.insert(clean.warnings.begin(), clean.warnings.end());

            for (std::size_t position = 0; position < clean.calls.size(); ++position) {
                for (const Fault fault : FaultsFor(clean.calls[position].answer)) {
                    const std::string where = std::string(FaultName(fault)) + " at call " +
                                              std::to_string(position) + " (" +
                                              clean.calls[position].text + ")";
                    SCOPED_TRACE(where);
                    const Outcome library =
                        RunOnce(op, op.library, fixture, shared.Get(), index, position, fault);
                    const Outcome model =
                        RunOnce(op, op.model, fixture, shared.Get(), index, position, fault);
                    ++runs;
                    warningsSeen.insert(library.warnings.begin(), library.warnings.end());
                    if (fault == Fault::kThrow) {
                        // Nothing is caught: the call's result is the injected exception.
                        EXPECT_FALSE(library.injected.empty()) << "the faulty call was not made";
                        const std::string thrown =
                            "throws InjectedFault: " + library.injected + " |";
                        EXPECT_EQ(library.text.rfind(thrown, 0), 0u) << library.text;
                    }
                    if (library.trace != model.trace || library.text != model.text) {
                        ++mismatches;
                        EXPECT_EQ(library.trace, model.trace);
                        EXPECT_EQ(library.text, model.text);
                    }
                    ASSERT_LT(mismatches, kMaxMismatches) << "stopping the sweep of " << op.name;
                }
            }
        }
        // The caller's polygon is the same afterwards, whatever the faults did.
        if (fixture.polygon) {
            EXPECT_EQ(Text(*DataOf(shared.Get())), Text(*fixture.polygon)) << fixture.name;
        }
    }
    EXPECT_GT(runs, 0);
    RecordProperty("faulty_runs", runs);
    // The sweep reached every warning of the contract, and the library sent no other.
    EXPECT_EQ(warningsSeen, op.warnings);
}

}  // namespace
}  // namespace tamo::hardening
