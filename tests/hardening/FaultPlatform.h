#pragma once

// A platform for fault injection: its own polygons, loops and straight curves, each of whose
// calls can be told, by its position in the sequence of platform calls made during one run, to
// fail in a way that fits what the call gives back.
//
// - Every call a caller makes on an object handed out (the IPolygon, IPolyCurve and ILine2d
//   members), every creation through IPolygon::Create and ILine2d::Create (installed through
//   brel::CreationSeam), every warning delivered to the sink and every call of a visitor counts
//   one position. Calls the platform makes on its own objects do not count.
// - Each object handed out is registered while it lives: live counts per kind, the creation
//   number that names it in the trace, and a check at every call and at destruction that the
//   object is still registered. A second release of the same object is caught by the
//   allocator (or AddressSanitizer) at the latest.
//
// Single-threaded: one run at a time on the thread that drives it.

#include <cstddef>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "BrelDevService/DebugMessageMgr.h"
#include "BrelGeometryInterface/CreationSeam.h"
#include "BrelGeometryInterface/ILine2d.h"
#include "BrelGeometryInterface/IPolygon.h"

namespace tamo::hardening {

using brel::Box3d;
using brel::CurveList;
using brel::ICurve2d;
using brel::ILine2d;
using brel::IPolyCurve;
using brel::IPolygon;
using brel::OwnerPtr;
using brel::Vector2d;

// What a counted call gives back; it decides which faults the call can be given.
enum class Answer {
    kOwner,      // an owned object: may throw or give an empty owner
    kCount,      // a count: may throw, give 0 or give -1
    kNumber,     // a double, a point, a vector, a range or a box: may throw or give NaN
    kTruth,      // a question's bool: may throw or give the opposite answer
    kChange,     // a mutating call's bool: may throw or refuse (change nothing, answer false)
    kCurveList,  // GetCurves: may throw, deliver an empty entry first, or deliver nothing
    kCentroid,   // CalculateCentroid: may throw or fail after writing NaN to the centroid
    kDelivery,   // a warning reaching the sink: may throw
    kVisit,      // a visitor's call: may throw or answer false
};

enum class Fault { kNone, kThrow, kEmpty, kZero, kNegative, kNaN, kOpposite };

// The faults that fit a call's answer, kThrow first.
std::vector<Fault> FaultsFor(Answer answer);
const char* FaultName(Fault fault);

// The exception a faulty call throws; its message names the position and the call.
class InjectedFault : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The data of the platform's objects: straight curves only.
struct LineData {
    Vector2d start;
    Vector2d end;
};
using LoopData = std::vector<LineData>;
// A loop slot without data is a loop that the polygon counts but does not supply.
using PolygonData = std::vector<std::optional<LoopData>>;

struct Call {
    std::string text;  // "loop#2.GetCurve(1)", "ILine2d::Create((10, 5), (0, 0))", ...
    Answer answer;
};

struct Warning {
    std::string function;
    std::string message;  // UTF-8
    std::string maintainer;
};

// What one run left behind.
struct RunRecord {
    std::vector<Call> trace;
    std::vector<Warning> warnings;
    // Broken rules of object handling: calls on or releases of objects not alive.
    std::vector<std::string> errors;
    std::string thrown;            // the message of the injected exception, if one was thrown
    bool centroidWritten = false;  // CalculateCentroid wrote to the caller's vector
};

enum class Kind { kPolygon, kLoop, kLine };
inline constexpr int kKinds = 3;

// The fault platform's objects. Only the platform and the test make them; a test makes the
// caller's objects before a run starts, so that they are named "caller".
OwnerPtr<IPolygon> MakePolygon(const PolygonData& data);
OwnerPtr<IPolyCurve> MakeLoop(const LoopData& data);

// Reads a fault platform object's data without a counted call; nothing for a null pointer or
// an object of another platform.
std::optional<PolygonData> DataOf(const IPolygon* polygon);
std::optional<LoopData> DataOf(const IPolyCurve* loop);
std::optional<LineData> DataOf(const ICurve2d* curve);

// Objects alive now, per kind.
int Live(Kind kind);
// True when `object` is a registered (alive) object of the fault platform.
bool IsAlive(const void* object);

// One run: calls are counted from position 0; the call at `position` gets `fault` (kNone, or
// a position past the end, for a run without faults).
void BeginRun(std::size_t position, Fault fault);
RunRecord EndRun();

// True when CalculateCentroid has written to its caller's vector during the current run.
bool CentroidWrittenInRun();

// A visitor's call, counted like a platform call: false where the fault says so; throws for
// kThrow.
bool CountVisit(const std::string& text);

// Installs the fault platform's creations and a counting warning sink for its lifetime.
class Installation {
public:
    Installation();
    ~Installation() = default;
    Installation(const Installation&) = delete;
    Installation& operator=(const Installation&) = delete;

private:
    brel::ScopedPolygonFactory m_polygons;
    brel::ScopedLineFactory m_lines;
    brel::ScopedDebugSink m_sink;
};

// Text of a double, a point and a box as the sweep compares them: every NaN prints as "nan".
std::string Text(double value);
std::string Text(const Vector2d& point);
std::string Text(const Box3d& box);
std::string Text(const LoopData& loop);
std::string Text(const PolygonData& polygon);
// A curve as the caller sees it: its data, "null", or "foreign" for another platform's curve.
std::string Text(const ICurve2d* curve);

}  // namespace tamo::hardening
