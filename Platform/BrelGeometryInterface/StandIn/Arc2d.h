#pragma once

#include <limits>

#include "BrelGeometryInterface/IArc2d.h"

namespace brel::standin {

inline constexpr double kPi = 3.14159265358979323846;
inline constexpr double kTwoPi = 2.0 * kPi;

// Below this |bulge| an arc departs from its chord by less than 2^-54 of the chord's length (its
// sagitta is |bulge| * chord / 2): it is that chord to the last bit, and is handled as the line.
inline constexpr double kFlatBulge = 0x1p-53;

// Signed area of a region and its first moments about a reference point, in mm^2 and mm^3 (or in
// the units of a scaled loop, see PolyCurve::MomentsAbout).
struct AreaMoments {
    double area = 0.0;
    double momentX = 0.0;  // integral of (x - reference x) over the region
    double momentY = 0.0;

    AreaMoments& operator+=(const AreaMoments& other) noexcept;
    bool IsFinite() const noexcept;
};

// (p - reference) / unit for a power of two `unit`, rounded once, without overflow: scaled first
// where unit > 1 (the difference itself may exceed the double range), subtracted first otherwise
// (scaled up, a coordinate far larger than the loop would overflow).
inline Vector2d Relative(const Vector2d& p, const Vector2d& reference, double unit) noexcept {
    const double inverse = 1.0 / unit;
    if (unit > 1.0) {
        return {p.GetX() * inverse - reference.GetX() * inverse,
                p.GetY() * inverse - reference.GetY() * inverse};
    }
    return {(p.GetX() - reference.GetX()) * inverse, (p.GetY() - reference.GetY()) * inverse};
}

// An arc, with its geometry. Shared by Arc2d and by the loop, which keeps its arcs in this form
// so that a copy costs no heap object per arc.
//
// Two forms are kept:
// - the centre form (center, radius, startAngle, sweep) that IArc2d's getters report: the four
//   numbers as given for an arc made by centre, the circle through the ends for one made from a
//   bulge;
// - the chord form (start, end, bulge = tan(sweep / 4)): the ends exactly as given for an arc
//   made from a bulge, computed once from the centre form for one made by centre.
// A minor arc (|bulge| <= 1) answers from its chord form, a major one from its centre form: each
// is well conditioned where it is used (a minor arc's centre may lie far away, a major arc's
// chord may be tiny), so every answer is exact to a few rounding errors of the arc's size. A
// minor arc made by centre is thereby the arc through its computed ends; those carry the rounding
// of the centre and radius, which is all that is lost.
struct ArcData {
    enum class Kind : unsigned char {
        Invalid,  // non-finite data, a negative radius, |sweep| > 2 pi: NaN answers
        Point,    // radius 0 or sweep 0: length 0, every point the start, tangent (0, 0)
        Flat,     // |bulge| below kFlatBulge, or a minor arc whose ends coincide: the chord
        Minor,    // |bulge| <= 1, answered from the chord form
        Major,    // |bulge| > 1, answered from the centre form
    };

    Vector2d center;
    double radius = 0.0;
    double startAngle = 0.0;
    double sweep = 0.0;
    Vector2d start;
    Vector2d end;
    double bulge = 0.0;
    // The circle's centre as a major arc uses it, origin + toCenter: the given centre for an arc
    // by centre (toCenter zero), the start and the offset from it for an arc from a bulge, so that
    // a small arc far from the coordinates' origin keeps its shape.
    Vector2d origin;
    Vector2d toCenter;
    double length = 0.0;  // along the arc
    Kind kind = Kind::Point;

    // REQUIRES for FromBulge: finite ends, finite chord length > 0, |bulge| finite and at least
    // kFlatBulge (IArc2d::CreateFromBulge makes a line otherwise).
    static ArcData FromCenter(const Vector2d& center, double radius, double startAngle,
                              double sweep) noexcept;
    static ArcData FromBulge(const Vector2d& start, const Vector2d& end, double bulge) noexcept;
    // The arc on `first`'s circle from its start through both sweeps, to `second`'s end.
    static ArcData Joined(const ArcData& first, const ArcData& second, double sweep) noexcept;

    bool IsUsable() const noexcept { return kind != Kind::Invalid; }
    bool IsProper() const noexcept { return kind != Kind::Invalid && kind != Kind::Point; }

    double Length() const noexcept { return length; }
    Vector2d PointAt(double parameter) const noexcept;
    Vector2d TangentAt(double parameter) const noexcept;
    Vector2d StartPoint() const noexcept { return PointAt(0.0); }
    Vector2d EndPoint() const noexcept { return PointAt(length); }

    // Calls extend(x, y) with the arc's extreme points in the axis directions that it passes
    // (a coordinate it does not decide is NaN); nothing for a flat, degenerate or invalid arc.
    // The ends are the loop's to add.
    template <class Extend>
    void ForEachExtreme(Extend&& extend) const noexcept;
    // The region between the arc and its chord, signed like the sweep, with its moments about
    // `reference`, everything in units of `unit` mm (a power of two, so that the scaling is
    // exact): the points taken as (p - reference) / unit.
    AreaMoments Segment(const Vector2d& reference, double unit) const noexcept;

private:
    // Sets kind and length from the numbers already in place.
    void Classify() noexcept;
    void MakeInvalid() noexcept;
    // Whether the direction `angle` from the centre lies on a major arc.
    bool Spans(double angle) const noexcept;
    // A minor arc's unit vector from its circle's centre to its middle.
    Vector2d Bisector() const noexcept;
};

template <class Extend>
void ArcData::ForEachExtreme(Extend&& extend) const noexcept {
    constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
    if (kind == Kind::Major) {
        const double x = origin.GetX();
        const double y = origin.GetY();
        if (Spans(0.0)) {
            extend(x + (toCenter.GetX() + radius), kNone);
        }
        if (Spans(kPi / 2.0)) {
            extend(kNone, y + (toCenter.GetY() + radius));
        }
        if (Spans(kPi)) {
            extend(x + (toCenter.GetX() - radius), kNone);
        }
        if (Spans(1.5 * kPi)) {
            extend(kNone, y + (toCenter.GetY() - radius));
        }
        return;
    }
    if (kind != Kind::Minor) {
        return;
    }
    // The arc passes the circle's extreme point in direction e where the bisector w lies within
    // the half sweep h of e: e.w > 0 and |w x e| <= sin(h) = 2 t / (1 + t^2) (h <= pi / 2), a test
    // that stays sharp for the flattest arcs, where cos(h) rounds to 1. That point lies beyond
    // the arc's middle by r (1 - e.w) = r (w x e)^2 / (1 + e.w) along e, written with
    // r = L (1 + t^2) / (4 t) and |w x e| <= 2 t so that nothing cancels or overflows.
    const double t = bulge < 0.0 ? -bulge : bulge;
    const Vector2d chord = end - start;
    const double chordLength = chord.Length();
    const Vector2d w = Bisector();
    const double sinHalf = 2.0 * t / (1.0 + t * t);
    const double quarter = chordLength * (1.0 + t * t) / 4.0;
    const Vector2d middle = (start + end) * 0.5 + w * (t * chordLength / 2.0);
    const auto passes = [sinHalf](double along, double across) {
        return along > 0.0 && (across < 0.0 ? -across : across) <= sinHalf;
    };
    const auto beyond = [&](double along, double across) {
        return quarter * (across / t) * across / (1.0 + along);
    };
    if (passes(w.GetX(), w.GetY())) {
        extend(middle.GetX() + beyond(w.GetX(), w.GetY()), kNone);
    }
    if (passes(-w.GetX(), w.GetY())) {
        extend(middle.GetX() - beyond(-w.GetX(), w.GetY()), kNone);
    }
    if (passes(w.GetY(), w.GetX())) {
        extend(kNone, middle.GetY() + beyond(w.GetY(), w.GetX()));
    }
    if (passes(-w.GetY(), w.GetX())) {
        extend(kNone, middle.GetY() - beyond(-w.GetY(), w.GetX()));
    }
}

class Arc2d final : public IArc2d {
public:
    explicit Arc2d(const ArcData& data) noexcept : m_data(data) {}

    double GetLength() const override { return m_data.Length(); }
    Intervald GetParameterRange() const override { return {0.0, m_data.Length()}; }
    Vector2d GetPointAt(double parameter) const override { return m_data.PointAt(parameter); }
    Vector2d GetTangentAt(double parameter) const override { return m_data.TangentAt(parameter); }
    OwnerPtr<ICurve2d> Clone() const override;

    Vector2d GetCenter() const override { return m_data.center; }
    double GetRadius() const override { return m_data.radius; }
    double GetStartAngle() const override { return m_data.startAngle; }
    double GetSweepAngle() const override { return m_data.sweep; }

    // Both forms, for the loop to copy without going through the getters.
    const ArcData& Data() const noexcept { return m_data; }

private:
    ArcData m_data;
};

}  // namespace brel::standin
