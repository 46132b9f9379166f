#include "loops/CurveFitting.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

#include "TamoMaths/Elementary.h"
#include "loops/CurveEvaluation.h"

// How the distance bound holds. Each piece of the curve, [t0, t1], gets a candidate: a biarc
// (two arcs of at most a half turn each, meeting with a common tangent, leaving and reaching the
// curve along its own tangents) or, for a piece shorter than a couple of tolerances, its chord.
// The candidate is checked at n + 1 parameters evenly spaced, h = (t1 - t0) / n apart:
// - the polyline L through those curve points is within sigma = h^2 M / 8 of the curve, point
//   for point (L(t) against C(t), the interpolation remainder), M a bound on |C''| over the piece
//   from the curve's coefficients (CurveEvaluator::Bounds); n is chosen so that sigma is at most
//   0.1 tolerance;
// - L is measured against the chain segment by segment, exactly: a segment of L inside an arc's
//   sector (a convex wedge, the arc being at most a half turn) stays as far from the arc as the
//   farther of its ends is from the circle outside it, and as the segment's nearest approach to
//   the centre is inside; the distance to a chord is convex, so for a segment inside the strip
//   across the chord its ends bound it; a segment crossing from one edge's sector or strip into
//   the other's is cut where it crosses their common normal at the joint. Every ray of an arc's
//   sector meets L (L runs from the sector's first ray to its last), at a point of a segment whose
//   bound covers that ray's point of the arc, so the same figure bounds the distance from the chain
//   to L. A segment with an end in no sector (rare: the curve leaves no faster than the arcs) is
//   bounded by (d(a) + d(b) + |ab|) / 2, d the exact distance to the chain and to each edge's
//   circle (or line) in turn: all 1-Lipschitz.
// A piece passes when the largest bound plus sigma is at most 0.9 tolerance, both ways; the rest
// is room for the merging of co-circular arcs (which moves the chain by under 1e-6 tolerance) and
// rounding. A piece that fails is shortened.
namespace tamo::tool {
namespace {

constexpr double kPi = 3.141592653589793;
// The most curve points one FitCurve evaluates in its checks: bounds the work of a curve far
// larger than its tolerance to a fraction of a second; a 100 m ellipse at 0.01 mm takes some
// 1e5, and the bound caps a chain at a few hundred thousand edges.
constexpr std::size_t kMaxSamples = std::size_t{1} << 21;
// Tries to find a first fitting piece from one start before the curve counts as unfittable
// (halving the first guess this often leaves a parameter range of 2^-100 of it).
constexpr int kMaxTries = 100;
// Bisections of the bracket between a fitting and a failing piece end.
constexpr int kNarrowings = 4;
constexpr double kSigmaShare = 0.1;  // sigma / tolerance at most
constexpr double kPassShare = 0.9;   // the largest bound a piece may show, sigma included
constexpr std::size_t kMinSteps = 8;
// Points inside a piece tried first, against the same limit, so that a candidate far off costs
// no dense check.
constexpr std::size_t kScreenSamples = 16;

double Dot(CurvePoint a, CurvePoint b) {
    return a.x * b.x + a.y * b.y;
}
double Cross(CurvePoint a, CurvePoint b) {
    return a.x * b.y - a.y * b.x;
}
CurvePoint Minus(CurvePoint a, CurvePoint b) {
    return {a.x - b.x, a.y - b.y};
}
double Distance(CurvePoint a, CurvePoint b) {
    return maths::Elementary::Hypot(a.x - b.x, a.y - b.y);
}

// One edge of a candidate chain, ready for distance queries.
class Edge {
public:
    Edge(CurvePoint a, CurvePoint b, double bulge) : m_a(a), m_b(b), m_bulge(bulge) {
        if (bulge == 0.0) {
            m_straight = true;
            return;
        }
        const double k = (1.0 - bulge * bulge) / (4.0 * bulge);
        m_centre = {0.5 * (a.x + b.x) - (b.y - a.y) * k, 0.5 * (a.y + b.y) + (b.x - a.x) * k};
        m_radius = Distance(a, b) * (1.0 + bulge * bulge) / (4.0 * std::fabs(bulge));
        m_startAngle = maths::Elementary::Atan2(a.y - m_centre.y, a.x - m_centre.x);
        m_sweep = 4.0 * maths::Elementary::Atan(bulge);
    }

    CurvePoint Start() const { return m_a; }
    CurvePoint End() const { return m_b; }
    double Bulge() const { return m_bulge; }
    // A direction across the edge at its end: towards the centre, or square to the chord.
    CurvePoint NormalAtEnd() const {
        return m_straight ? CurvePoint{m_a.y - m_b.y, m_b.x - m_a.x} : Minus(m_centre, m_b);
    }

    // Whether both are arcs of one circle, centres and radii within `near`.
    bool SameCircle(const Edge& other, double near) const {
        return !m_straight && !other.m_straight && Distance(m_centre, other.m_centre) <= near &&
               std::fabs(m_radius - other.m_radius) <= near;
    }

    // Whether p is in the arc's sector (up to rounding), or for a chord, in the strip across it.
    bool Covers(CurvePoint p) const {
        if (m_straight) {
            const CurvePoint d = Minus(m_b, m_a);
            const double along = Dot(Minus(p, m_a), d);
            const double slack = 1e-12 * Dot(d, d);
            return along >= -slack && along <= Dot(d, d) + slack;
        }
        const CurvePoint ca = Minus(m_a, m_centre);
        const CurvePoint cb = Minus(m_b, m_centre);
        const CurvePoint cp = Minus(p, m_centre);
        const double sign = m_sweep > 0.0 ? 1.0 : -1.0;
        const double slack = 1e-9 * m_radius * maths::Elementary::Hypot(cp.x, cp.y);
        // With a sweep of at most a half turn, the two sides are the sector exactly.
        return sign * Cross(ca, cp) >= -slack && sign * Cross(cp, cb) >= -slack;
    }

    double DistanceTo(CurvePoint p) const {
        if (m_straight) {
            return maths::Elementary::Hypot(SegmentOffset(p, m_a, m_b).x,
                                            SegmentOffset(p, m_a, m_b).y);
        }
        if (Covers(p)) {
            return std::fabs(Distance(p, m_centre) - m_radius);
        }
        return std::min(Distance(p, m_a), Distance(p, m_b));
    }

    // The distance from p to the edge's whole circle, or to its chord's line.
    double CarrierDistance(CurvePoint p) const {
        if (m_straight) {
            const CurvePoint d = Minus(m_b, m_a);
            return std::fabs(Cross(d, Minus(p, m_a))) / maths::Elementary::Hypot(d.x, d.y);
        }
        return std::fabs(Distance(p, m_centre) - m_radius);
    }

    // The largest distance from the segment [p, q], both ends covered, to the edge (see above).
    double SegmentBound(CurvePoint p, CurvePoint q) const {
        if (m_straight) {
            return std::max(DistanceTo(p), DistanceTo(q));
        }
        const double outside = std::max(Distance(p, m_centre), Distance(q, m_centre)) - m_radius;
        const CurvePoint nearest = SegmentOffset(m_centre, p, q);
        const double inside = m_radius - maths::Elementary::Hypot(nearest.x, nearest.y);
        return std::max({outside, inside, 0.0});
    }

    // p minus the point of the segment [a, b] nearest to it.
    static CurvePoint SegmentOffset(CurvePoint p, CurvePoint a, CurvePoint b) {
        const CurvePoint d = Minus(b, a);
        const double dd = Dot(d, d);
        const double share = dd > 0.0 ? std::clamp(Dot(Minus(p, a), d) / dd, 0.0, 1.0) : 0.0;
        return {p.x - a.x - share * d.x, p.y - a.y - share * d.y};
    }

private:
    CurvePoint m_a, m_b;
    double m_bulge;
    bool m_straight = false;
    CurvePoint m_centre;
    double m_radius = 0.0, m_startAngle = 0.0, m_sweep = 0.0;
};

// The bulge of the arc from `from` to `to` that leaves along the unit `tangent` (or, with
// `atEnd`, arrives along it); none past a half turn, which the check's sectors rule out.
std::optional<double> BulgeAlong(CurvePoint from, CurvePoint to, CurvePoint tangent, bool atEnd) {
    const CurvePoint chord = Minus(to, from);
    const double turn = atEnd
                            ? maths::Elementary::Atan2(Cross(chord, tangent), Dot(chord, tangent))
                            : maths::Elementary::Atan2(Cross(tangent, chord), Dot(tangent, chord));
    if (!(std::fabs(turn) <= 0.5 * kPi)) {
        return std::nullopt;
    }
    return maths::Elementary::Tan(turn / 2.0);
}

// The biarc from p0 along the unit tangent t0 to p1 along t1 whose two arcs' tangent lines are
// equally long (d each): the joint is the middle of p0 + d t0 and p1 - d t1, and d solves
// |v - d (t0 + t1)| = 2 d with v = p1 - p0. None where no such biarc exists.
std::optional<std::array<Edge, 2>> Biarc(CurvePoint p0, CurvePoint t0, CurvePoint p1,
                                         CurvePoint t1) {
    const CurvePoint v = Minus(p1, p0);
    const CurvePoint t{t0.x + t1.x, t0.y + t1.y};
    const double vv = Dot(v, v);
    const double vt = Dot(v, t);
    const double a = 2.0 * (1.0 - Dot(t0, t1));  // 4 - |t|^2
    if (!(vv > 0.0)) {
        return std::nullopt;
    }
    const double root = std::sqrt(vt * vt + a * vv);
    // The two forms of the positive root of a d^2 + 2 vt d - vv = 0, each where it is stable.
    const double d = vt > 0.0 ? vv / (vt + root) : (a > 1e-12 ? (root - vt) / a : -1.0);
    if (!(d > 0.0) || !std::isfinite(d)) {
        return std::nullopt;
    }
    const CurvePoint joint{0.5 * (p0.x + p1.x + d * (t0.x - t1.x)),
                           0.5 * (p0.y + p1.y + d * (t0.y - t1.y))};
    const auto b0 = BulgeAlong(p0, joint, t0, false);
    const auto b1 = BulgeAlong(joint, p1, t1, true);
    if (!b0 || !b1) {
        return std::nullopt;
    }
    return std::array<Edge, 2>{Edge(p0, joint, *b0), Edge(joint, p1, *b1)};
}

class Fitter {
public:
    Fitter(const CurveEvaluator& curve, double tolerance)
        : m_curve(curve), m_tolerance(tolerance) {}

    std::optional<std::vector<PlanVertex>> Run();

private:
    enum class Verdict { kFits, kHalve, kGiveUp };

    bool FitStretch(double from, double to);
    Verdict FitPiece(double t0, double t1, std::vector<Edge>& fitted);
    CurvePoint Tangent(double t, double other, bool fromRight) const;
    Verdict Check(double t0, double t1, const std::vector<Edge>& edges);
    bool Take(const std::vector<Edge>& edges);

    const CurveEvaluator& m_curve;
    double m_tolerance;
    std::size_t m_samplesLeft = kMaxSamples;
    std::vector<PlanVertex> m_chain;
};

// The unit tangent at t, `other` the piece's other end: the derivative's direction, or where the
// derivative vanishes (control points in one place), the direction towards a point just inside.
CurvePoint Fitter::Tangent(double t, double other, bool fromRight) const {
    CurvePoint d = m_curve.Derivative(t, fromRight);
    double length = maths::Elementary::Hypot(d.x, d.y);
    if (!(length > 1e-12 * m_curve.Bounds(std::min(t, other), std::max(t, other)).speed)) {
        const CurvePoint here = m_curve.At(t);
        const CurvePoint near = m_curve.At(t + 1e-6 * (other - t));
        d = fromRight ? Minus(near, here) : Minus(here, near);
        length = maths::Elementary::Hypot(d.x, d.y);
    }
    return length > 0.0 ? CurvePoint{d.x / length, d.y / length} : CurvePoint{};
}

// The bound of one segment [p, q] of the polyline through the curve's samples (see above).
double PolylineBound(const std::vector<Edge>& edges, CurvePoint p, CurvePoint q) {
    for (const Edge& e : edges) {
        if (e.Covers(p) && e.Covers(q)) {
            return e.SegmentBound(p, q);
        }
    }
    if (edges.size() == 2) {
        // Cut where the segment crosses the line across the joint (for arcs, their common
        // normal), each part then in one edge's sector or strip.
        const CurvePoint joint = edges[0].End();
        const CurvePoint normal = edges[0].NormalAtEnd();
        const double sp = Cross(normal, Minus(p, joint));
        const double sq = Cross(normal, Minus(q, joint));
        if (sp != sq) {
            const double share = sp / (sp - sq);
            const CurvePoint cut{p.x + share * (q.x - p.x), p.y + share * (q.y - p.y)};
            for (const bool forward : {true, false}) {
                const Edge& first = forward ? edges[0] : edges[1];
                const Edge& second = forward ? edges[1] : edges[0];
                if (share >= 0.0 && share <= 1.0 && first.Covers(p) && first.Covers(cut) &&
                    second.Covers(cut) && second.Covers(q)) {
                    return std::max(first.SegmentBound(p, cut), second.SegmentBound(cut, q));
                }
            }
        }
    }
    // Both distances are 1-Lipschitz: to the chain (curve to chain) and to each edge's circle or
    // line (which is what the ray argument measures, chain to curve).
    double bound = 0.0;
    double nearest = 0.0;
    for (const CurvePoint x : {p, q}) {
        double best = HUGE_VAL;
        for (const Edge& e : edges) {
            best = std::min(best, e.DistanceTo(x));
        }
        nearest += best;
    }
    bound = nearest;
    for (const Edge& e : edges) {
        bound = std::max(bound, e.CarrierDistance(p) + e.CarrierDistance(q));
    }
    return 0.5 * (bound + Distance(p, q));
}

Fitter::Verdict Fitter::Check(double t0, double t1, const std::vector<Edge>& edges) {
    if (m_samplesLeft < kScreenSamples) {
        return Verdict::kGiveUp;
    }
    m_samplesLeft -= kScreenSamples;
    for (std::size_t i = 1; i <= kScreenSamples; ++i) {
        const CurvePoint x =
            m_curve.At(t0 + (t1 - t0) * static_cast<double>(i) / (kScreenSamples + 1));
        double best = HUGE_VAL;
        for (const Edge& e : edges) {
            best = std::min(best, e.DistanceTo(x));
        }
        if (best > kPassShare * m_tolerance) {
            return Verdict::kHalve;
        }
    }
    const double bend = m_curve.Bounds(t0, t1).bend;
    const double sigmaLimit = kSigmaShare * m_tolerance;
    // sigma = h^2 bend / 8 <= sigmaLimit for h = (t1 - t0) / n.
    const double steps = std::max(static_cast<double>(kMinSteps),
                                  std::ceil((t1 - t0) * std::sqrt(bend / (8.0 * sigmaLimit))));
    if (!(steps < static_cast<double>(m_samplesLeft))) {
        return Verdict::kGiveUp;
    }
    const auto n = static_cast<std::size_t>(steps);
    m_samplesLeft -= n + 1;
    const double h = (t1 - t0) / steps;
    const double sigma = h * h * bend / 8.0;
    const double pass = kPassShare * m_tolerance - sigma;
    CurvePoint previous = m_curve.At(t0);
    for (std::size_t i = 1; i <= n; ++i) {
        const CurvePoint next = m_curve.At(i == n ? t1 : t0 + h * static_cast<double>(i));
        if (!(PolylineBound(edges, previous, next) <= pass)) {
            return Verdict::kHalve;
        }
        previous = next;
    }
    return Verdict::kFits;
}

bool Fitter::Take(const std::vector<Edge>& edges) {
    for (const Edge& e : edges) {
        if (m_chain.size() >= kMaxLoopVertices) {
            return false;
        }
        m_chain.push_back({e.Start().x, e.Start().y, e.Bulge()});
    }
    return true;
}

// The edges that fit the piece [t0, t1], if any does: a biarc, or for a short piece its chord.
Fitter::Verdict Fitter::FitPiece(double t0, double t1, std::vector<Edge>& fitted) {
    const CurvePoint p0 = m_curve.At(t0);
    const CurvePoint p1 = m_curve.At(t1);
    std::vector<std::vector<Edge>> candidates;
    if (const auto biarc = Biarc(p0, Tangent(t0, t1, true), p1, Tangent(t1, t0, false))) {
        candidates.push_back({(*biarc)[0], (*biarc)[1]});
    }
    if (Distance(p0, p1) <= 2.0 * m_tolerance) {
        candidates.push_back({Edge(p0, p1, 0.0)});
    }
    for (auto& edges : candidates) {
        const Verdict verdict = Check(t0, t1, edges);
        if (verdict != Verdict::kHalve) {
            fitted = std::move(edges);
            return verdict;
        }
    }
    return Verdict::kHalve;
}

// Fits the curve from `from` to `to`, a stretch without corners, greedily: from each piece's
// start, the longest piece that fits, found by doubling or halving the last piece's length
// and then narrowing the bracket between a fitting and a failing end by bisection a few times.
bool Fitter::FitStretch(double from, double to) {
    double t0 = from;
    double guess = to - from;
    std::vector<Edge> edges;
    std::vector<Edge> best;
    while (t0 < to) {
        double good = t0;  // the longest fitting end found (t0: none yet)
        double bad = to;   // the shortest failing end found (to: none failed)
        bool failed = false;
        double t = std::min(to, t0 + guess);
        for (int tries = 0; good < to && !(failed && good > t0); ++tries) {
            const Verdict verdict = FitPiece(t0, t, edges);
            if (verdict == Verdict::kGiveUp || tries > kMaxTries) {
                return false;
            }
            if (verdict == Verdict::kFits) {
                good = t;
                best = std::move(edges);
                t = failed ? t : std::min(to, t0 + 2.0 * (t - t0));
            } else {
                bad = t;
                failed = true;
                t = t0 + 0.5 * (t - t0);
                if (!(t > t0)) {
                    return false;
                }
            }
        }
        for (int narrowing = 0; narrowing < kNarrowings && good < to; ++narrowing) {
            const double middle = 0.5 * (good + bad);
            const Verdict verdict = FitPiece(t0, middle, edges);
            if (verdict == Verdict::kGiveUp) {
                return false;
            }
            if (verdict == Verdict::kFits) {
                good = middle;
                best = std::move(edges);
            } else {
                bad = middle;
            }
        }
        if (!Take(best)) {
            return false;
        }
        guess = good - t0;
        t0 = good;
    }
    return true;
}

// Joins neighbouring edges that are one line or one arc (centres and radii within 1e-6
// tolerance, at most a half turn together), so that a circle drawn as an ellipse comes out as
// two arcs, not eight.
void MergeNeighbours(std::vector<PlanVertex>& chain, double tolerance) {
    if (chain.size() < 3) {
        return;
    }
    const double near = 1e-6 * tolerance;
    std::vector<PlanVertex> merged{chain.front()};
    for (std::size_t i = 1; i + 1 < chain.size(); ++i) {
        PlanVertex& last = merged.back();
        const CurvePoint a{last.x, last.y};
        const CurvePoint b{chain[i].x, chain[i].y};
        const CurvePoint c{chain[i + 1].x, chain[i + 1].y};
        bool joined = false;
        if (last.bulge == 0.0 && chain[i].bulge == 0.0) {
            const double chord = Distance(a, c);
            joined = chord > 0.0 && Dot(Minus(b, a), Minus(c, b)) > 0.0 &&
                     std::fabs(Cross(Minus(b, a), Minus(c, a))) / chord <= near;
        } else if (last.bulge * chain[i].bulge > 0.0) {
            const double sweep = 4.0 * (maths::Elementary::Atan(last.bulge) +
                                        maths::Elementary::Atan(chain[i].bulge));
            const Edge whole(a, c, maths::Elementary::Tan(sweep / 4.0));
            joined = std::fabs(sweep) <= kPi * (1.0 + 1e-12) &&
                     whole.SameCircle(Edge(a, b, last.bulge), near) &&
                     whole.SameCircle(Edge(b, c, chain[i].bulge), near);
            if (joined) {
                last.bulge = maths::Elementary::Tan(sweep / 4.0);
            }
        }
        if (!joined) {
            merged.push_back(chain[i]);
        }
    }
    merged.push_back(chain.back());
    chain = std::move(merged);
}

std::optional<std::vector<PlanVertex>> Fitter::Run() {
    std::vector<double> stops{m_curve.Start()};
    stops.insert(stops.end(), m_curve.Corners().begin(), m_curve.Corners().end());
    // A closed curve's ends meet, where no biarc goes: without corners, it is fitted in halves.
    if (m_curve.Closed() && m_curve.Corners().empty()) {
        stops.push_back(0.5 * (m_curve.Start() + m_curve.End()));
    }
    stops.push_back(m_curve.End());
    for (std::size_t i = 0; i + 1 < stops.size(); ++i) {
        if (!FitStretch(stops[i], stops[i + 1])) {
            return std::nullopt;
        }
    }
    const CurvePoint end = m_curve.Closed() ? CurvePoint{m_chain.front().x, m_chain.front().y}
                                            : m_curve.At(m_curve.End());
    m_chain.push_back({end.x, end.y, 0.0});
    MergeNeighbours(m_chain, m_tolerance);
    return std::move(m_chain);
}

}  // namespace

bool HasShape(const SmoothCurve& curve) {
    return CurveEvaluator::For(curve).has_value();
}

std::optional<std::vector<PlanVertex>> FitCurve(const SmoothCurve& curve, double tolerance) {
    if (!(tolerance > 0.0) || !std::isfinite(tolerance)) {
        return std::nullopt;
    }
    const auto evaluator = CurveEvaluator::For(curve);
    if (!evaluator) {
        return std::nullopt;
    }
    return Fitter(*evaluator, tolerance).Run();
}

SmoothCurve Mapped(const SmoothCurve& curve, double a, double b, double c, double d, double tx,
                   double ty) {
    if (const auto* e = std::get_if<EllipticArc>(&curve)) {
        EllipticArc m = *e;
        m.cx = a * e->cx + b * e->cy + tx;
        m.cy = c * e->cx + d * e->cy + ty;
        m.ux = a * e->ux + b * e->uy;
        m.uy = c * e->ux + d * e->uy;
        m.vx = a * e->vx + b * e->vy;
        m.vy = c * e->vx + d * e->vy;
        return m;
    }
    PlaneSpline s = std::get<PlaneSpline>(curve);
    for (std::size_t i = 0; i < s.x.size() && i < s.y.size(); ++i) {
        const double x = s.x[i];
        s.x[i] = a * x + b * s.y[i] + tx;
        s.y[i] = c * x + d * s.y[i] + ty;
    }
    return s;
}

}  // namespace tamo::tool
