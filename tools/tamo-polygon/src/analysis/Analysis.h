#pragma once

#include <optional>
#include <string>
#include <vector>

#include "BrelDevService/DebugMessageMgr.h"
#include "BrelMathInterface/Vector2d.h"
#include "analysis/Problem.h"
#include "model/PlanPolygon.h"

namespace tamo::tool {

using brel::Vector2d;

// A box in the plane; the library's boxes have a Z extent of 0, which the report leaves out.
struct Box2d {
    Vector2d min;
    Vector2d max;
};

struct Segment {
    Vector2d start;
    Vector2d end;
};

// What closing a copy of an open loop gave (TamoPolygonUtil::MakeCurveClosed).
struct ClosingReport {
    // The library's answer: true when the loop is closed and its box exceeds the length tolerance
    // both ways, false when it refused the loop (too narrow, with a warning).
    bool accepted = false;
    // The segment the library appended; none when the chain's ends already met.
    std::optional<Segment> segment;
    int curveCountAfter = 0;
};

// A warning the library sent while the polygon was being asked about.
struct WarningRecord {
    int loop = -1;         // the loop being asked about, -1 for a question about the polygon
    std::string function;  // the library function that warned
    std::string message;   // its message, UTF-8
    std::string text;      // the whole line, as brel::DebugMessageMgr::FormatLine gives it
};

// Every answer of tamo::TamoPolygonUtil about one loop, as read.
struct LoopReport {
    int index = 0;
    bool closed = true;  // as the input says
    int vertexCount = 0;
    int curveCount = 0;              // GetLoopCurveCount
    int regularisedCurveCount = -1;  // GetCurvesCount4LoopInPolygon on a copy
    std::optional<Box2d> box;        // GetLoopBox; none for the empty box
    bool anticlockwise = false;      // IsLoopAnticlockwise
    // IsLoopAnticlockwise on a reversed copy, asked where the loop is not anticlockwise: true
    // for a clockwise loop, false (as the loop's own answer) for one of zero area.
    bool reversedAnticlockwise = false;
    bool rectangle = false;                     // IsLoopRectangle
    std::optional<Vector2d> centroid;           // GetCentroid, when it succeeded
    std::optional<Vector2d> longEdgeDirection;  // GetLongEdgeDir, when it chose an edge
    std::optional<ClosingReport> closing;       // open loops only
    // Measured on the platform's loop (analysis/Quantities.h): mm^2, anticlockwise positive,
    // none for an open loop; mm, along the arcs; the tight box, none for the empty box.
    std::optional<double> signedArea;
    double perimeter = 0.0;
    std::optional<Box2d> extent;
};

// Whether the loop encloses no area as far as the library tells: it calls neither the loop nor
// its reverse anticlockwise. The one reading of the two answers that every view uses.
inline bool IsZeroArea(const LoopReport& loop) {
    return !loop.anticlockwise && !loop.reversedAnticlockwise;
}

struct PolygonReport {
    std::string source;  // the file, as named on the command line
    int index = 0;       // the polygon's place among those read from the file
    std::string name;
    int loopCount = 0;
    int curveCount = 0;             // GetCurveCount
    int allCurvesCount = 0;         // size of GetAllCurves
    int traversedCurveCount = 0;    // curves that TraverseAllCurves visited
    bool rectangle = false;         // IsRectangle
    Vector2d firstCurveEndTangent;  // GetFirstCurvetEndTangent
    std::vector<LoopReport> loops;
    std::vector<WarningRecord> warnings;
    // The loops (by their index as read, ascending) that regularising removed: after one of them
    // the regularised counts belong to the loops read one place (or more) further on.
    std::vector<int> removedByRegularising;
    std::string layer;  // the polygon's layer as read; empty for plans and GeoJSON
    // From the loops' quantities (analysis/Quantities.h): mm^2, the outline less its holes, none
    // where a loop is open; mm, the sum of the loops' perimeters; the union of their extents.
    std::optional<double> netArea;
    double edgeLength = 0.0;
    std::optional<Box2d> extent;
    // The shape's faults (analysis/Validity.h), loop by loop.
    std::vector<Problem> problems;
};

// A loop's orientation in words, as far as the library's answers tell it: "anticlockwise",
// "clockwise" (its reverse is anticlockwise) or "not anticlockwise (zero area)" (neither is).
std::string OrientationText(const LoopReport& loop);

// The library's length tolerance in mm, as the platform sets it: closing refuses a loop whose box
// is not over it both ways. The views state it through this rather than reading the platform.
double LengthTolerance();

// True where regularising changed the loop's curve count (or removed it).
bool ChangedByRegularising(const PolygonReport& report, const LoopReport& loop);

// The loops whose closing the library refused.
int RefusedClosings(const PolygonReport& report);

// The loops that regularising changed or removed.
int LoopsChangedByRegularising(const PolygonReport& report);

// The line a report gives where regularising removed loops that other loops follow, so that
// the regularised counts after them are read against the right loop, for example
// "regularising removed 1 loop: loop indices after loop 0 shift by one"; empty where no index
// shifts (nothing removed, or only loops at the end).
std::string IndexShiftNote(const PolygonReport& report);

// Routes the library's warnings, from whichever thread sends them, to the polygon that thread is
// analysing, through one sink installed for the route's lifetime (the platform keeps one sink
// for the whole process). A warning sent while the thread analyses nothing goes to the sink that
// was installed before. Several threads may call Analyse at once only while a route is alive;
// Analyse called without one makes its own for the call.
class WarningRoute {
public:
    WarningRoute();
    ~WarningRoute();
    WarningRoute(const WarningRoute&) = delete;
    WarningRoute& operator=(const WarningRoute&) = delete;

private:
    brel::DebugMessageMgr::Sink m_previous;
};

// Builds the polygon on the platform, asks the library everything about it and releases the
// platform objects again. The library's warnings are collected into the report instead of going
// to stderr. Throws std::runtime_error where the platform does not take the shape. It touches
// nothing but its own objects, so it may run on any thread (see WarningRoute). Cost: O(N + L)
// for N curves in L loops, the regularised counts included (one regularised copy per polygon).
PolygonReport Analyse(const PlanPolygon& polygon, const std::string& source, int index);

}  // namespace tamo::tool
