/*
 * Gives polygons, loops and lines made of plain data whose calls are counted one by one, so that a
 * run can be repeated with one chosen call going wrong. Between BeginRun and EndRun each interface
 * call, creation, visit and warning delivery passes through Enter, which adds it to the trace and,
 * at the chosen position, throws or returns a fault that the caller turns into a bad answer.
 * Constructors and destructors register objects by address, which yields the live counts, the
 * labels in the trace and the errors about released objects. All of this sits in one static State
 * without a lock, so it must be used from one thread at a time.
 */
#include "FaultPlatform.h"

#include <charconv>
#include <cmath>
#include <unordered_map>
#include <utility>

#include "BrelMathInterface/Constants.h"

namespace tamo::hardening {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Positions count up from 0 and do not reach this value in practice, so a run with this target has
// no faulty call.
constexpr std::size_t kNoPosition = std::numeric_limits<std::size_t>::max();

// Indexed by the numeric value of Kind, so the names must stay in the order of its enumerators, as
// must the counts in State::live.
const char* const kKindNames[kKinds] = {"polygon", "loop", "line"};

struct Entry {
    Kind kind;
    int number;  // creation number within the run; -1 for the caller's objects
};

// The registry (objects, live) outlasts runs, while position, target, fault, nextNumber and record
// are set afresh by BeginRun.
struct State {
    std::unordered_map<const void*, Entry> objects;
    int live[kKinds] = {0, 0, 0};
    bool running = false;
    // Index of the next call to be counted, from 0; target is the index at which the fault
    // strikes.
    std::size_t position = 0;
    std::size_t target = kNoPosition;
    Fault fault = Fault::kNone;
    int nextNumber = 0;
    RunRecord record;
    // Errors noticed while no run is on; BeginRun moves them into the next record so that they are
    // not lost.
    std::vector<std::string> errorsBetweenRuns;
};

State& S() {
    static State state;
    return state;
}

void AddError(std::string error) {
    State& s = S();
    (s.running ? s.record.errors : s.errorsBetweenRuns).push_back(std::move(error));
}

// Called from the constructors. All kinds share one number sequence within a run: a polygon made
// first is polygon#0 and a loop made next is loop#1. As numbering restarts with each run, equal
// runs give equal labels, which addresses would not.
void Register(const void* object, Kind kind) {
    State& s = S();
    const int number = s.running ? s.nextNumber++ : -1;
    if (!s.objects.emplace(object, Entry{kind, number}).second) {
        AddError("an object was made where a live one still is");
    }
    ++s.live[static_cast<int>(kind)];
}

void Unregister(const void* object, Kind kind) {
    State& s = S();
    const auto found = s.objects.find(object);
    if (found == s.objects.end()) {
        AddError(std::string("a ") + kKindNames[static_cast<int>(kind)] +
                 " was released that is not alive (released twice?)");
        // Leaves before the count is touched, so a second release is reported without driving the
        // live count below the truth.
        return;
    }
    --s.live[static_cast<int>(found->second.kind)];
    s.objects.erase(found);
}

// Names an object for the trace: "loop#2" for one made within a run, "caller-loop" for one made
// outside it, "released-object" for an address not in the registry.
std::string Label(const void* object) {
    const State& s = S();
    const auto found = s.objects.find(object);
    if (found == s.objects.end()) {
        return "released-object";
    }
    const std::string kind = kKindNames[static_cast<int>(found->second.kind)];
    if (found->second.number < 0) {
        return "caller-" + kind;
    }
    return kind + "#" + std::to_string(found->second.number);
}

// Counts one call at the next position. Returns the fault for this call (kNone for all but the
// chosen position); throws the injected exception where that fault is kThrow.
Fault Enter(const void* self, const std::string& call, Answer answer) {
    State& s = S();
    // Checked before the test for a run, so that calls on released objects are reported between
    // runs too. A null self stands for calls that belong to no object: creations, visits and
    // deliveries.
    if (self != nullptr && s.objects.count(self) == 0) {
        AddError("call on an object that is not alive: " + call);
    }
    // Calls outside a run are neither counted nor faulted, so preparing inputs or inspecting
    // results does not shift the positions.
    if (!s.running) {
        return Fault::kNone;
    }
    const std::string text = self != nullptr ? Label(self) + "." + call : call;
    // The position advances and the trace grows before any fault, so the faulty call is itself in
    // the trace, and the calls that follow it get later positions: a fault strikes at most once a
    // run. With target 2, it is the third call.
    const std::size_t position = s.position++;
    s.record.trace.push_back({text, answer});
    if (position != s.target) {
        return Fault::kNone;
    }
    if (s.fault == Fault::kThrow) {
        // Stored before throwing, so the record still tells of the exception if the code that
        // called swallows it.
        s.record.thrown = "injected fault at call " + std::to_string(position) + ": " + text;
        throw InjectedFault(s.record.thrown);
    }
    return s.fault;
}

double LengthOf(const LineData& line) {
    return (line.end - line.start).Length();
}

// Unit direction; (0, 0) for a line of length 0 and for non-finite data.
Vector2d DirectionOf(const LineData& line) {
    const double length = LengthOf(line);
    // Written as a negation so that a NaN length is caught as well. An infinite length needs its
    // own test, since scaling by 1/infinity would yield NaN components. A line from (0, 0) to (3,
    // 4) has length 5 and passes on to (0.6, 0.8).
    if (!(length > 0.0) || !std::isfinite(length)) {
        return Vector2d::Zero;
    }
    return (line.end - line.start) * (1.0 / length);
}

bool IsClosedData(const LoopData& loop) {
    if (loop.empty()) {
        return false;
    }
    // Compares just the two outer ends; gaps between inner curves do not matter here. A loop of a
    // single zero-length line counts as closed, and NaN coordinates make the comparison false.
    return (loop.front().start - loop.back().end).Length() <= brel::Constants::LENGTH_EPS;
}

// Shoelace sums over the curves and the segment back from the last end to the first start.
struct Moments {
    double area = 0.0;
    double x = 0.0;
    double y = 0.0;
};

// Area is positive for anticlockwise loops and negative for clockwise ones; x and y are first
// moments, to be divided by the area for the centroid. For the anticlockwise square from (0, 0) to
// (10, 10), the right and top sides have cross product 100 and the others 0: area is 50 + 50 =
// 100, x is 2000/6 + 1000/6 = 500, and the centroid's x is 5.
Moments MomentsOf(const LoopData& loop) {
    Moments m;
    auto add = [&m](const Vector2d& a, const Vector2d& b) {
        const double cross = a.Cross(b);
        m.area += cross / 2.0;
        m.x += (a.GetX() + b.GetX()) * cross / 6.0;
        m.y += (a.GetY() + b.GetY()) * cross / 6.0;
    };
    for (const LineData& line : loop) {
        add(line.start, line.end);
    }
    if (!loop.empty()) {
        // Closes an open chain so that it has an area too. Where the ends coincide exactly, the
        // cross product is 0 and nothing is added.
        add(loop.back().end, loop.front().start);
    }
    return m;
}

bool IsRectangleData(const LoopData& loop) {
    // Exactly four lines are required, so a rectangle with one side split in two is refused.
    if (loop.size() != 4 || !IsClosedData(loop)) {
        return false;
    }
    const double eps = brel::Constants::LENGTH_EPS;
    for (std::size_t k = 0; k < 4; ++k) {
        const LineData& side = loop[k];
        const LineData& next = loop[(k + 1) % 4];
        // Both conditions are negated comparisons, so that NaN lengths or gaps are refused rather
        // than let through.
        if (!(LengthOf(side) > eps) || !((side.end - next.start).Length() <= eps)) {
            return false;
        }
        // The dot product of two unit directions is the cosine of the angle between them, near 0
        // at a right angle. Using unit directions keeps the tolerance independent of how long the
        // sides are.
        if (!(std::fabs(DirectionOf(side).Dot(DirectionOf(next))) <= brel::Constants::ANGLE_EPS)) {
            return false;
        }
    }
    return std::fabs(LengthOf(loop[0]) - LengthOf(loop[2])) <= eps &&
           std::fabs(LengthOf(loop[1]) - LengthOf(loop[3])) <= eps;
}

Box3d BoxOf(const LoopData& loop) {
    // Lines lie in the plane z = 0. A loop without lines returns the box as default-constructed.
    Box3d box;
    for (const LineData& line : loop) {
        box.MergePoint(brel::Vector3d(line.start.GetX(), line.start.GetY(), 0.0));
        box.MergePoint(brel::Vector3d(line.end.GetX(), line.end.GetY(), 0.0));
    }
    return box;
}

class Line final : public ILine2d {
public:
    explicit Line(const LineData& data) : m_data(data) { Register(this, Kind::kLine); }
    ~Line() override { Unregister(this, Kind::kLine); }
    // A copy made by the compiler would skip Register yet still run Unregister, upsetting the
    // registry; Clone goes through the registering constructor instead.
    Line(const Line&) = delete;
    Line& operator=(const Line&) = delete;

    double GetLength() const override {
        return Enter(this, "GetLength()", Answer::kNumber) == Fault::kNaN ? kNaN : LengthOf(m_data);
    }
    brel::Intervald GetParameterRange() const override {
        if (Enter(this, "GetParameterRange()", Answer::kNumber) == Fault::kNaN) {
            return brel::Intervald(kNaN, kNaN);
        }
        // The parameter is the distance from the start, so it runs from 0 to the length;
        // GetPointAt relies on the same scale.
        return brel::Intervald(0.0, LengthOf(m_data));
    }
    Vector2d GetPointAt(double parameter) const override {
        if (Enter(this, "GetPointAt(" + Text(parameter) + ")", Answer::kNumber) == Fault::kNaN) {
            return Vector2d(kNaN, kNaN);
        }
        // The parameter is not clamped: values outside the range give points on the line's
        // extension. On a line from (0, 0) to (3, 4), parameter 5 gives the end. A zero-length
        // line has direction (0, 0) and gives its start for finite parameters.
        return m_data.start + DirectionOf(m_data) * parameter;
    }
    Vector2d GetTangentAt(double parameter) const override {
        if (Enter(this, "GetTangentAt(" + Text(parameter) + ")", Answer::kNumber) == Fault::kNaN) {
            return Vector2d(kNaN, kNaN);
        }
        return DirectionOf(m_data);
    }
    OwnerPtr<ICurve2d> Clone() const override {
        if (Enter(this, "Clone()", Answer::kOwner) == Fault::kEmpty) {
            return OwnerPtr<ICurve2d>();
        }
        return OwnerPtr<ICurve2d>(new Line(m_data));
    }
    // Answered directly, one counted call each, rather than through GetPointAt.
    Vector2d GetStartPoint() const override {
        return Enter(this, "GetStartPoint()", Answer::kNumber) == Fault::kNaN ? Vector2d(kNaN, kNaN)
                                                                              : m_data.start;
    }
    Vector2d GetEndPoint() const override {
        return Enter(this, "GetEndPoint()", Answer::kNumber) == Fault::kNaN ? Vector2d(kNaN, kNaN)
                                                                            : m_data.end;
    }
    Vector2d GetEndTangent() const override {
        return Enter(this, "GetEndTangent()", Answer::kNumber) == Fault::kNaN ? Vector2d(kNaN, kNaN)
                                                                              : DirectionOf(m_data);
    }

    // Bypasses Enter, so data can be read without adding a call to the trace; DataOf and the Text
    // functions depend on that.
    const LineData& Data() const { return m_data; }

private:
    LineData m_data;
};

class Loop final : public IPolyCurve {
public:
    explicit Loop(LoopData data) : m_data(std::move(data)) { Register(this, Kind::kLoop); }
    ~Loop() override { Unregister(this, Kind::kLoop); }
    Loop(const Loop&) = delete;
    Loop& operator=(const Loop&) = delete;

    int GetCurveCount() const override {
        switch (Enter(this, "GetCurveCount()", Answer::kCount)) {
            case Fault::kZero:
                return 0;
            case Fault::kNegative:
                return -1;
            default:
                return static_cast<int>(m_data.size());
        }
    }
    OwnerPtr<ICurve2d> GetCurve(int index) const override {
        const Fault fault = Enter(this, "GetCurve(" + std::to_string(index) + ")", Answer::kOwner);
        // An index out of range is answered like the empty fault, after the call has been counted.
        if (fault == Fault::kEmpty || index < 0 || index >= static_cast<int>(m_data.size())) {
            return OwnerPtr<ICurve2d>();
        }
        // Hands out a new Line holding a copy, with its own registration and number, so the caller
        // may keep it after the loop is gone.
        return OwnerPtr<ICurve2d>(new Line(m_data[static_cast<std::size_t>(index)]));
    }
    bool GetCurves(CurveList& curves) const override {
        const Fault fault = Enter(this, "GetCurves()", Answer::kCurveList);
        // Here the zero fault means a refusal, with the caller's list left untouched.
        if (fault == Fault::kZero) {
            return false;
        }
        // The empty fault puts an empty owner in place of the first curve and the loop below
        // starts at 1, so a loop of four curves still yields four entries. A loop without curves
        // yields one empty entry. Curves are appended; what the list held before stays.
        if (fault == Fault::kEmpty) {
            curves.emplace_back();
        }
        for (std::size_t k = fault == Fault::kEmpty ? 1 : 0; k < m_data.size(); ++k) {
            curves.emplace_back(new Line(m_data[k]));
        }
        return true;
    }
    bool AppendCurve(OwnerPtr<ICurve2d> curve) override {
        if (Enter(this, "AppendCurve(" + Text(curve.Get()) + ")", Answer::kChange) ==
            Fault::kOpposite) {
            return false;
        }
        // Copies the line's data and does not keep the object. A null curve or one of another
        // implementation has no data here and is refused.
        const std::optional<LineData> data = DataOf(curve.Get());
        if (!data) {
            return false;
        }
        m_data.push_back(*data);
        return true;
    }
    bool IsClosed() const override {
        return Answered(Enter(this, "IsClosed()", Answer::kTruth), IsClosedData(m_data));
    }
    bool IsAnticlockwise() const override {
        // A loop of zero or NaN area counts as not anticlockwise.
        return Answered(Enter(this, "IsAnticlockwise()", Answer::kTruth),
                        MomentsOf(m_data).area > 0.0);
    }
    bool IsRectangle() const override {
        return Answered(Enter(this, "IsRectangle()", Answer::kTruth), IsRectangleData(m_data));
    }
    Box3d GetBox() const override {
        if (Enter(this, "GetBox()", Answer::kNumber) == Fault::kNaN) {
            return Box3d(brel::Vector3d(kNaN, kNaN, kNaN), brel::Vector3d(kNaN, kNaN, kNaN));
        }
        return BoxOf(m_data);
    }
    OwnerPtr<IPolyCurve> Clone() const override {
        if (Enter(this, "Clone()", Answer::kOwner) == Fault::kEmpty) {
            return OwnerPtr<IPolyCurve>();
        }
        return OwnerPtr<IPolyCurve>(new Loop(m_data));
    }

    const LoopData& Data() const { return m_data; }

private:
    // Flips the true answer rather than returning a fixed value, so the fault gives a wrong answer
    // whatever the loop's shape.
    static bool Answered(Fault fault, bool answer) {
        return fault == Fault::kOpposite ? !answer : answer;
    }

    LoopData m_data;
};

// A loop in the data may be missing: it still counts in GetLoopCount and keeps its index, but
// GetLoop answers it with an empty owner.
class Polygon final : public IPolygon {
public:
    explicit Polygon(PolygonData data) : m_data(std::move(data)) { Register(this, Kind::kPolygon); }
    ~Polygon() override { Unregister(this, Kind::kPolygon); }
    Polygon(const Polygon&) = delete;
    Polygon& operator=(const Polygon&) = delete;

    int GetLoopCount() const override {
        switch (Enter(this, "GetLoopCount()", Answer::kCount)) {
            case Fault::kZero:
                return 0;
            case Fault::kNegative:
                return -1;
            default:
                return static_cast<int>(m_data.size());
        }
    }
    OwnerPtr<IPolyCurve> GetLoop(int index) const override {
        const Fault fault = Enter(this, "GetLoop(" + std::to_string(index) + ")", Answer::kOwner);
        if (fault == Fault::kEmpty || index < 0 || index >= static_cast<int>(m_data.size()) ||
            !m_data[static_cast<std::size_t>(index)]) {
            return OwnerPtr<IPolyCurve>();
        }
        return OwnerPtr<IPolyCurve>(new Loop(*m_data[static_cast<std::size_t>(index)]));
    }
    bool AddLoop(const IPolyCurve* loop) override {
        // Label looks the loop up through its base pointer, which relies on that pointer having
        // the address the constructor registered.
        const std::string call = std::string("AddLoop(") + (loop ? Label(loop) : "null") + ")";
        if (Enter(this, call, Answer::kChange) == Fault::kOpposite) {
            return false;
        }
        const std::optional<LoopData> data = DataOf(loop);
        if (!data) {
            return false;
        }
        // Stores a copy, so later changes to the caller's loop do not show in this polygon.
        m_data.emplace_back(*data);
        return true;
    }
    bool CalculateCentroid(Vector2d& centroid) const override {
        if (Enter(this, "CalculateCentroid()", Answer::kCentroid) == Fault::kNaN) {
            // The fault both writes NaN and reports failure, so it reveals a caller that uses the
            // output despite a false return. The other failing paths below leave the output
            // untouched.
            centroid = Vector2d(kNaN, kNaN);
            S().record.centroidWritten = true;
            return false;
        }
        if (m_data.empty()) {
            return false;
        }
        Moments total;
        for (const std::optional<LoopData>& loop : m_data) {
            // One missing or open loop fails the whole polygon, even if the others have a good
            // centroid.
            if (!loop || !IsClosedData(*loop)) {
                return false;
            }
            const Moments m = MomentsOf(*loop);
            // Signed sums make holes count against the outline when they run the other way: 100
            // for an anticlockwise outline and -4 for a clockwise hole give 96.
            total.area += m.area;
            total.x += m.x;
            total.y += m.y;
        }
        // Guards the division below; loops whose signed areas cancel to 0 have no centroid.
        if (total.area == 0.0 || !std::isfinite(total.area)) {
            return false;
        }
        centroid = Vector2d(total.x / total.area, total.y / total.area);
        S().record.centroidWritten = true;
        return true;
    }
    // Drops lines shorter than the length tolerance and the loops left without curves.
    bool Regularize(double lengthTolerance, double angleTolerance) override {
        const std::string call =
            "Regularize(" + Text(lengthTolerance) + ", " + Text(angleTolerance) + ")";
        // For a call that changes something, the opposite fault means reporting false and leaving
        // the data as it was.
        if (Enter(this, call, Answer::kChange) == Fault::kOpposite) {
            return false;
        }
        bool changed = false;
        PolygonData kept;
        for (std::optional<LoopData>& loop : m_data) {
            if (loop) {
                LoopData lines;
                for (const LineData& line : *loop) {
                    // Strictly shorter: with tolerance 1, lengths 0.5, 1 and 3 leave 1 and 3. A
                    // NaN length compares false and is kept.
                    if (LengthOf(line) < lengthTolerance) {
                        changed = true;
                    } else {
                        lines.push_back(line);
                    }
                }
                // Dropping a loop moves later ones down, so loop 1 becomes loop 0 if loop 0 goes.
                // A loop that had no lines to begin with is dropped as well and counts as a
                // change, while missing loops are kept.
                if (lines.empty()) {
                    changed = true;
                    continue;
                }
                loop = std::move(lines);
            }
            kept.push_back(std::move(loop));
        }
        // The loops were moved out of m_data one by one, so it is restored here. No counted call
        // lies in between, so an injected exception cannot leave the polygon half moved.
        m_data = std::move(kept);
        return changed;
    }
    OwnerPtr<IPolygon> Clone() const override {
        if (Enter(this, "Clone()", Answer::kOwner) == Fault::kEmpty) {
            return OwnerPtr<IPolygon>();
        }
        return OwnerPtr<IPolygon>(new Polygon(m_data));
    }

    const PolygonData& Data() const { return m_data; }

private:
    PolygonData m_data;
};

}  // namespace

// Lists the faults that make sense for a call, given the Answer stored beside it in the trace. It
// must agree with what the callers of Enter test for, as a fault they do not test for would pass
// as a normal answer. Throwing fits each kind because Enter does it itself.
std::vector<Fault> FaultsFor(Answer answer) {
    switch (answer) {
        case Answer::kOwner:
            return {Fault::kThrow, Fault::kEmpty};
        case Answer::kCount:
            return {Fault::kThrow, Fault::kZero, Fault::kNegative};
        case Answer::kNumber:
        case Answer::kCentroid:
            return {Fault::kThrow, Fault::kNaN};
        case Answer::kTruth:
        case Answer::kChange:
        case Answer::kVisit:
            return {Fault::kThrow, Fault::kOpposite};
        case Answer::kCurveList:
            return {Fault::kThrow, Fault::kEmpty, Fault::kZero};
        case Answer::kDelivery:
            // The sink ignores what Enter returns, so throwing is the one fault that has an
            // effect.
            return {Fault::kThrow};
    }
    return {};
}

const char* FaultName(Fault fault) {
    switch (fault) {
        case Fault::kNone:
            return "none";
        case Fault::kThrow:
            return "throw";
        case Fault::kEmpty:
            return "empty";
        case Fault::kZero:
            return "zero";
        case Fault::kNegative:
            return "negative";
        case Fault::kNaN:
            return "nan";
        case Fault::kOpposite:
            return "opposite";
    }
    return "?";
}

// Copies the data into a new object. Made outside a run, it is labelled as the caller's and its
// making takes no position.
OwnerPtr<IPolygon> MakePolygon(const PolygonData& data) {
    return OwnerPtr<IPolygon>(new Polygon(data));
}

OwnerPtr<IPolyCurve> MakeLoop(const LoopData& data) {
    return OwnerPtr<IPolyCurve>(new Loop(data));
}

// Gives nothing for a null pointer and for polygons of another implementation, since the cast
// yields null in both cases.
std::optional<PolygonData> DataOf(const IPolygon* polygon) {
    if (const auto* own = dynamic_cast<const Polygon*>(polygon)) {
        return own->Data();
    }
    return std::nullopt;
}

std::optional<LoopData> DataOf(const IPolyCurve* loop) {
    if (const auto* own = dynamic_cast<const Loop*>(loop)) {
        return own->Data();
    }
    return std::nullopt;
}

std::optional<LineData> DataOf(const ICurve2d* curve) {
    if (const auto* own = dynamic_cast<const Line*>(curve)) {
        return own->Data();
    }
    return std::nullopt;
}

// Counts objects of all runs and of the caller, and BeginRun does not reset it, so a leak shows as
// a difference between the counts before and after a run.
int Live(Kind kind) {
    return S().live[static_cast<int>(kind)];
}

bool IsAlive(const void* object) {
    return S().objects.count(object) != 0;
}

void BeginRun(std::size_t position, Fault fault) {
    State& s = S();
    s.running = true;
    s.position = 0;
    // Without a fault the position given is ignored and the run goes through undisturbed,
    // recording its trace.
    s.target = fault == Fault::kNone ? kNoPosition : position;
    s.fault = fault;
    s.nextNumber = 0;
    s.record = RunRecord();
    s.record.errors = std::move(s.errorsBetweenRuns);
    s.errorsBetweenRuns.clear();
}

// Ends counting first and then moves the record out. Errors from objects released after this go to
// errorsBetweenRuns and thus show up in the next run's record.
RunRecord EndRun() {
    State& s = S();
    s.running = false;
    return std::move(s.record);
}

bool CentroidWrittenInRun() {
    return S().record.centroidWritten;
}

// To be called for each visit of a traversal; its result is the visitor's answer: true to go on,
// false under the opposite fault. The text follows "visitor" with no separator.
bool CountVisit(const std::string& text) {
    return Enter(nullptr, "visitor" + text, Answer::kVisit) != Fault::kOpposite;
}

// Routes creations and warnings through Enter, so that they take positions in the same sequence as
// the calls on objects. Having no object, they appear in the trace without a label.
Installation::Installation()
    : m_polygons([] {
          if (Enter(nullptr, "IPolygon::Create()", Answer::kOwner) == Fault::kEmpty) {
              return OwnerPtr<IPolygon>();
          }
          return OwnerPtr<IPolygon>(new Polygon(PolygonData()));
      }),
      m_lines([](const Vector2d& start, const Vector2d& end) {
          const std::string call = "ILine2d::Create(" + Text(start) + ", " + Text(end) + ")";
          if (Enter(nullptr, call, Answer::kOwner) == Fault::kEmpty) {
              return OwnerPtr<ILine2d>();
          }
          return OwnerPtr<ILine2d>(new Line({start, end}));
      }),
      m_sink([](const brel::DebugWarning& warning) {
          // Counted before it is recorded: a delivery that throws is in the trace but not among
          // the warnings.
          Enter(nullptr, "deliver " + brel::ToUtf8(warning.message), Answer::kDelivery);
          S().record.warnings.push_back(
              {warning.function, brel::ToUtf8(warning.message), brel::ToUtf8(warning.maintainer)});
      }) {}

std::string Text(double value) {
    // Handled apart so that NaN has one spelling whatever its sign bit, which keeps texts
    // comparable.
    if (std::isnan(value)) {
        return "nan";
    }
    char buffer[32];
    // Writes the shortest digits that read back as the same double, so 0.1 becomes "0.1" and
    // different values get different texts. The longest such text has 24 characters, so 32
    // suffice; no terminator is written, hence the end pointer.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string Text(const Vector2d& point) {
    return "(" + Text(point.GetX()) + ", " + Text(point.GetY()) + ")";
}

std::string Text(const Box3d& box) {
    const brel::Vector3d& min = box.GetMin();
    const brel::Vector3d& max = box.GetMax();
    return "box[" + Text(min.GetX()) + " " + Text(min.GetY()) + " " + Text(min.GetZ()) + " .. " +
           Text(max.GetX()) + " " + Text(max.GetY()) + " " + Text(max.GetZ()) + "]";
}

std::string Text(const LoopData& loop) {
    std::string text = "{";
    for (const LineData& line : loop) {
        // A size above 1 means that something follows the opening brace, so the separator is left
        // out before the first line. One line gives "{(0, 0)->(3, 4)}".
        text += (text.size() > 1 ? " " : "") + Text(line.start) + "->" + Text(line.end);
    }
    return text + "}";
}

std::string Text(const PolygonData& polygon) {
    std::string text = "[";
    for (const std::optional<LoopData>& loop : polygon) {
        text += (text.size() > 1 ? " " : "") + (loop ? Text(*loop) : std::string("missing"));
    }
    return text + "]";
}

// Reads the data without a counted call, so AppendCurve can describe its argument without shifting
// positions.
std::string Text(const ICurve2d* curve) {
    if (curve == nullptr) {
        return "null";
    }
    const std::optional<LineData> data = DataOf(curve);
    if (!data) {
        return "foreign";
    }
    return "line" + Text(data->start) + "->" + Text(data->end);
}

}  // namespace tamo::hardening
