#include "loops/CurveFitting.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

#include "loops/CurveEvaluation.h"

// How the distance bound holds. Each piece of the curve, [t0, t1], gets a candidate: a biarc
// (two arcs meeting with a common tangent, leaving and reaching the curve along its own
// tangents) or, for a piece shorter than a couple of tolerances, its chord. The candidate is
// checked densely, both ways, at a step delta = tolerance / 4:
// - curve to chain: the curve at n + 1 parameters evenly spaced, n = ceil(S (t1 - t0) / delta),
//   S a bound on the curve's speed over the piece from its coefficients (CurveEvaluator::
//   SpeedBound): every point of the piece is within S (t1 - t0) / (2 n) <= delta / 2 of a sample,
//   and the distance to the chain is 1-Lipschitz, so it exceeds the largest sampled distance
//   (measured exactly against each arc) by at most delta / 2;
// - chain to curve: each edge at points at most delta apart along it, each measured to the
//   nearest of the curve samples above (a point of the curve, so an upper bound of the distance
//   to the curve): every point of the chain is within delta / 2 of such a point.
// A piece passes when both sampled maxima are at most 0.8 tolerance, so both true distances are
// at most 0.925 tolerance; the rest is room for the merging of co-circular arcs (which moves the
// chain by under 1e-6 tolerance) and rounding. A piece that fails is halved.
namespace tamo::tool {
namespace {

constexpr double kPi = 3.141592653589793;
// The most curve points one FitCurve evaluates, checks included: bounds the work of a curve far
// longer than its tolerance (a few seconds at most).
constexpr std::size_t kMaxSamples = std::size_t{1} << 26;
// Halvings of one piece before the curve counts as unfittable (a parameter range of 2^-60).
constexpr int kMaxDepth = 60;
constexpr double kStepShare = 0.25;  // delta / tolerance
constexpr double kPassShare = 0.8;   // the largest sampled distance a piece may show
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
    return std::hypot(a.x - b.x, a.y - b.y);
}

// One edge of a candidate chain, ready for distance queries. A bulge under 1e-9 is taken as its
// chord, its sagitta (bulge * chord / 2) added to every distance as slack.
class Edge {
public:
    Edge(CurvePoint a, CurvePoint b, double bulge) : m_a(a), m_b(b), m_bulge(bulge) {
        const double chord = Distance(a, b);
        if (std::fabs(bulge) < 1e-9) {
            m_straight = true;
            m_slack = std::fabs(bulge) * chord / 2.0;
            m_length = chord;
            return;
        }
        const double k = (1.0 - bulge * bulge) / (4.0 * bulge);
        m_centre = {0.5 * (a.x + b.x) - (b.y - a.y) * k, 0.5 * (a.y + b.y) + (b.x - a.x) * k};
        m_radius = chord * (1.0 + bulge * bulge) / (4.0 * std::fabs(bulge));
        m_startAngle = std::atan2(a.y - m_centre.y, a.x - m_centre.x);
        m_sweep = 4.0 * std::atan(bulge);
        m_length = m_radius * std::fabs(m_sweep);
    }

    // Whether both are arcs of one circle, centres and radii within `near`.
    bool SameCircle(const Edge& other, double near) const {
        return !m_straight && !other.m_straight && Distance(m_centre, other.m_centre) <= near &&
               std::fabs(m_radius - other.m_radius) <= near;
    }

    CurvePoint Start() const { return m_a; }
    double Bulge() const { return m_bulge; }
    double Length() const { return m_length; }

    CurvePoint PointAt(double share) const {
        if (m_straight) {
            return {m_a.x + share * (m_b.x - m_a.x), m_a.y + share * (m_b.y - m_a.y)};
        }
        const double angle = m_startAngle + share * m_sweep;
        return {m_centre.x + m_radius * std::cos(angle), m_centre.y + m_radius * std::sin(angle)};
    }

    double DistanceTo(CurvePoint p) const {
        if (m_straight) {
            const CurvePoint d = Minus(m_b, m_a);
            const double lengthSquared = Dot(d, d);
            const double share = lengthSquared > 0.0
                                     ? std::clamp(Dot(Minus(p, m_a), d) / lengthSquared, 0.0, 1.0)
                                     : 0.0;
            return Distance(p, PointAt(share)) + m_slack;
        }
        double turn = std::atan2(p.y - m_centre.y, p.x - m_centre.x) - m_startAngle;
        if (m_sweep > 0.0) {
            turn = turn < 0.0 ? turn + 2.0 * kPi : turn;
        } else {
            turn = turn > 0.0 ? turn - 2.0 * kPi : turn;
        }
        if (std::fabs(turn) <= std::fabs(m_sweep)) {
            return std::fabs(Distance(p, m_centre) - m_radius);
        }
        return std::min(Distance(p, m_a), Distance(p, m_b));
    }

private:
    CurvePoint m_a, m_b;
    double m_bulge;
    bool m_straight = false;
    double m_slack = 0.0;
    double m_length = 0.0;
    CurvePoint m_centre;
    double m_radius = 0.0, m_startAngle = 0.0, m_sweep = 0.0;
};

// The bulge of the arc from `from` to `to` that leaves along the unit `tangent` (or, with
// `atEnd`, arrives along it); none past a 0.9 half turn, which no checked piece needs.
std::optional<double> BulgeAlong(CurvePoint from, CurvePoint to, CurvePoint tangent, bool atEnd) {
    const CurvePoint chord = Minus(to, from);
    const double turn = atEnd ? std::atan2(Cross(chord, tangent), Dot(chord, tangent))
                              : std::atan2(Cross(tangent, chord), Dot(tangent, chord));
    if (!(std::fabs(turn) < 0.9 * kPi)) {
        return std::nullopt;
    }
    return std::tan(turn / 2.0);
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
        : m_curve(curve), m_tolerance(tolerance), m_step(kStepShare * tolerance) {}

    std::optional<std::vector<PlanVertex>> Run();

private:
    enum class Verdict { kFits, kHalve, kGiveUp };

    bool FitStretch(double from, double to);
    CurvePoint Tangent(double t, double other, bool fromRight) const;
    Verdict Check(double t0, double t1, const std::vector<Edge>& edges);
    bool Take(const std::vector<Edge>& edges);

    const CurveEvaluator& m_curve;
    double m_tolerance;
    double m_step;
    std::size_t m_samplesLeft = kMaxSamples;
    std::vector<PlanVertex> m_chain;
};

// The unit tangent at t, `other` the piece's other end: the derivative's direction, or where the
// derivative vanishes (control points in one place), the direction towards a point just inside.
CurvePoint Fitter::Tangent(double t, double other, bool fromRight) const {
    CurvePoint d = m_curve.Derivative(t, fromRight);
    double length = std::hypot(d.x, d.y);
    if (!(length > 1e-12 * m_curve.SpeedBound(std::min(t, other), std::max(t, other)))) {
        const CurvePoint here = m_curve.At(t);
        const CurvePoint near = m_curve.At(t + 1e-6 * (other - t));
        d = fromRight ? Minus(near, here) : Minus(here, near);
        length = std::hypot(d.x, d.y);
    }
    return length > 0.0 ? CurvePoint{d.x / length, d.y / length} : CurvePoint{};
}

Fitter::Verdict Fitter::Check(double t0, double t1, const std::vector<Edge>& edges) {
    const auto distanceToChain = [&edges](CurvePoint p) {
        double best = HUGE_VAL;
        for (const Edge& e : edges) {
            best = std::min(best, e.DistanceTo(p));
        }
        return best;
    };
    if (m_samplesLeft < kScreenSamples) {
        return Verdict::kGiveUp;
    }
    m_samplesLeft -= kScreenSamples;
    for (std::size_t i = 1; i <= kScreenSamples; ++i) {
        const double t = t0 + (t1 - t0) * static_cast<double>(i) / (kScreenSamples + 1);
        if (distanceToChain(m_curve.At(t)) > kPassShare * m_tolerance) {
            return Verdict::kHalve;
        }
    }
    const double steps = std::ceil(m_curve.SpeedBound(t0, t1) * (t1 - t0) / m_step);
    if (!(steps < static_cast<double>(m_samplesLeft / 2))) {
        return Verdict::kGiveUp;
    }
    const std::size_t n = std::max<std::size_t>(1, static_cast<std::size_t>(steps));
    m_samplesLeft -= 2 * (n + 1);
    const auto sample = [&](std::size_t i) {
        return m_curve.At(i == n ? t1 : t0 + (t1 - t0) * static_cast<double>(i) / n);
    };
    const double pass = kPassShare * m_tolerance;
    for (std::size_t i = 0; i <= n; ++i) {
        if (distanceToChain(sample(i)) > pass) {
            return Verdict::kHalve;
        }
    }
    // Along the chain, the nearest curve sample is tracked forward: the chain runs the curve's
    // way, and any sample at all gives an upper bound, so a near miss only costs a halving. The
    // samples are evaluated again as the tracking reaches them, rather than kept.
    std::size_t j = 0;
    CurvePoint here = sample(0);
    CurvePoint next = sample(std::min<std::size_t>(1, n));
    for (const Edge& e : edges) {
        const double steps = std::ceil(e.Length() / m_step);
        if (!(steps < static_cast<double>(m_samplesLeft))) {
            return Verdict::kGiveUp;
        }
        const std::size_t m = std::max<std::size_t>(1, static_cast<std::size_t>(steps));
        m_samplesLeft -= m;
        for (std::size_t k = 0; k <= m; ++k) {
            const CurvePoint q = e.PointAt(static_cast<double>(k) / m);
            while (j < n && Distance(q, next) <= Distance(q, here)) {
                ++j;
                here = next;
                next = sample(std::min(j + 1, n));
            }
            if (Distance(q, here) > pass) {
                return Verdict::kHalve;
            }
        }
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

// Fits the curve from `from` to `to`, a stretch without corners, halving pieces until each fits.
bool Fitter::FitStretch(double from, double to) {
    struct Piece {
        double t0, t1;
        int depth;
    };
    std::vector<Piece> pending{{from, to, 0}};
    while (!pending.empty()) {
        const Piece piece = pending.back();
        pending.pop_back();
        const CurvePoint p0 = m_curve.At(piece.t0);
        const CurvePoint p1 = m_curve.At(piece.t1);
        std::vector<std::vector<Edge>> candidates;
        if (const auto biarc = Biarc(p0, Tangent(piece.t0, piece.t1, true), p1,
                                     Tangent(piece.t1, piece.t0, false))) {
            candidates.push_back({(*biarc)[0], (*biarc)[1]});
        }
        if (Distance(p0, p1) <= 2.0 * m_tolerance) {
            candidates.push_back({Edge(p0, p1, 0.0)});
        }
        bool fitted = false;
        for (const auto& edges : candidates) {
            const Verdict verdict = Check(piece.t0, piece.t1, edges);
            if (verdict == Verdict::kGiveUp) {
                return false;
            }
            if (verdict == Verdict::kFits) {
                fitted = true;
                if (!Take(edges)) {
                    return false;
                }
                break;
            }
        }
        if (!fitted) {
            const double middle = 0.5 * (piece.t0 + piece.t1);
            if (piece.depth >= kMaxDepth || !(middle > piece.t0 && middle < piece.t1)) {
                return false;
            }
            pending.push_back({middle, piece.t1, piece.depth + 1});
            pending.push_back({piece.t0, middle, piece.depth + 1});
        }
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
            const double sweep = 4.0 * (std::atan(last.bulge) + std::atan(chain[i].bulge));
            const Edge whole(a, c, std::tan(sweep / 4.0));
            joined = std::fabs(sweep) <= kPi * (1.0 + 1e-12) &&
                     whole.SameCircle(Edge(a, b, last.bulge), near) &&
                     whole.SameCircle(Edge(b, c, chain[i].bulge), near);
            if (joined) {
                last.bulge = std::tan(sweep / 4.0);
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
    stops.push_back(m_curve.End());
    // The dense checks take at least (curve length) / delta samples, and a polyline through
    // the curve is no longer than it: refuse at once what the budget cannot cover.
    double length = 0.0;
    const std::size_t probes = 1024;
    for (std::size_t i = 0; i < probes; ++i) {
        const double span = m_curve.End() - m_curve.Start();
        length +=
            Distance(m_curve.At(m_curve.Start() + span * static_cast<double>(i) / probes),
                     m_curve.At(m_curve.Start() + span * static_cast<double>(i + 1) / probes));
    }
    if (!(length / m_step < static_cast<double>(kMaxSamples))) {
        return std::nullopt;
    }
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
