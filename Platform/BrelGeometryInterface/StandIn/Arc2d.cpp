#include "Arc2d.h"

#include <cmath>

#include "BrelGeometryInterface/CreationSeam.h"
#include "TamoMaths/Elementary.h"

namespace brel::standin {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Where the series below take over from the closed forms.
constexpr double kSeriesLimit = 0.5;

// c_k = (-1)^k / ((2k + 1)(2k - 1)(2k - 3)): 1/3, 1/15, -1/105, 1/315, ...
double SeriesCoefficient(int k) noexcept {
    const double odd = 2.0 * k;
    const double c = 1.0 / ((odd + 1.0) * (odd - 1.0) * (odd - 3.0));
    return k % 2 == 0 ? c : -c;
}

// The circular segment on a chord of length 1 whose arc has bulge t (0 <= t <= 1): its area
// g(t) and its first moment about the chord m(t). In closed form
//   g = ((1 + t^2)^2 atan t - t (1 - t^2)) / (8 t^2),   m = 1/12 - (1 - t^2) g / (4 t),
// which cancel as t shrinks (g ~ t/3, m ~ t^2/15); below kSeriesLimit their series serve:
//   g = sum_{k>=1} c_k t^(2k-1),   m = sum_{k>=1} (c_k - c_{k+1}) / 4 t^(2k),
// whose terms fall by t^2 <= 1/4 each and are summed until they no longer count. Both are then
// within a few rounding errors of their values for every t, down to the smallest double.
struct UnitSegment {
    double area;
    double moment;
};

UnitSegment UnitSegmentOf(double t) noexcept {
    const double x = t * t;
    if (t > kSeriesLimit) {
        const double area =
            ((1.0 + x) * (1.0 + x) * tamo::maths::Elementary::Atan(t) - t * (1.0 - x)) / (8.0 * x);
        return {area, 1.0 / 12.0 - (1.0 - x) * area / (4.0 * t)};
    }
    double areaSum = 0.0;
    double momentSum = 0.0;
    double power = 1.0;  // x^(k - 1)
    double c = SeriesCoefficient(1);
    for (int k = 1; k <= 40; ++k) {
        const double next = SeriesCoefficient(k + 1);
        areaSum += c * power;
        momentSum += (c - next) / 4.0 * power;
        c = next;
        power *= x;
        if (power < 0x1p-60) {
            break;
        }
    }
    return {t * areaSum, x * momentSum};
}

Vector2d Rotated(const Vector2d& v, double angle) noexcept {
    const double c = tamo::maths::Elementary::Cos(angle);
    const double s = tamo::maths::Elementary::Sin(angle);
    return {c * v.GetX() - s * v.GetY(), s * v.GetX() + c * v.GetY()};
}

}  // namespace

AreaMoments& AreaMoments::operator+=(const AreaMoments& other) noexcept {
    area += other.area;
    momentX += other.momentX;
    momentY += other.momentY;
    return *this;
}

bool AreaMoments::IsFinite() const noexcept {
    return std::isfinite(area) && std::isfinite(momentX) && std::isfinite(momentY);
}

ArcData ArcData::FromCenter(const Vector2d& center, double radius, double startAngle,
                            double sweep) noexcept {
    ArcData arc;
    arc.center = center;
    arc.radius = radius;
    arc.startAngle = startAngle;
    arc.sweep = sweep;
    arc.start = center + Vector2d(tamo::maths::Elementary::Cos(startAngle),
                                  tamo::maths::Elementary::Sin(startAngle)) *
                             radius;
    arc.end = center + Vector2d(tamo::maths::Elementary::Cos(startAngle + sweep),
                                tamo::maths::Elementary::Sin(startAngle + sweep)) *
                           radius;
    arc.bulge = tamo::maths::Elementary::Tan(sweep / 4.0);
    arc.origin = center;
    if (!(center.IsFinite() && std::isfinite(radius) && std::isfinite(startAngle) &&
          std::isfinite(sweep) && radius >= 0.0 && std::abs(sweep) <= kTwoPi)) {
        arc.MakeInvalid();
    } else {
        arc.Classify();
    }
    return arc;
}

ArcData ArcData::FromBulge(const Vector2d& start, const Vector2d& end, double bulge) noexcept {
    ArcData arc;
    arc.start = start;
    arc.end = end;
    arc.bulge = bulge;
    // The centre lies off the chord's middle, on its left, by L (1 - b^2) / (4 b); the radius is
    // L (1 + b^2) / (4 |b|). Written with 1 / b so that neither overflows for a large bulge.
    const Vector2d chord = end - start;
    const double length = chord.Length();
    const Vector2d left(-chord.GetY() / length, chord.GetX() / length);
    const double t = std::abs(bulge);
    arc.origin = start;
    arc.toCenter = chord * 0.5 + left * (length / 4.0 * (1.0 / bulge - bulge));
    arc.center = start + arc.toCenter;
    arc.radius = length / 4.0 * (1.0 / t + t);
    arc.startAngle = tamo::maths::Elementary::Atan2(-arc.toCenter.GetY(), -arc.toCenter.GetX());
    arc.sweep = 4.0 * tamo::maths::Elementary::Atan(bulge);
    arc.Classify();
    return arc;
}

ArcData ArcData::Joined(const ArcData& first, const ArcData& second, double sweep) noexcept {
    ArcData arc = first;
    arc.sweep = sweep;
    arc.end = second.end;
    arc.bulge = tamo::maths::Elementary::Tan(sweep / 4.0);
    arc.Classify();
    return arc;
}

void ArcData::MakeInvalid() noexcept {
    kind = Kind::Invalid;
    length = kNaN;
}

void ArcData::Classify() noexcept {
    if (radius == 0.0 || sweep == 0.0) {
        kind = Kind::Point;
        length = 0.0;
        return;
    }
    const double t = std::abs(bulge);
    if (t > 1.0) {
        kind = Kind::Major;
        length = radius * std::abs(sweep);
        if (!(origin.IsFinite() && toCenter.IsFinite() && std::isfinite(length) &&
              start.IsFinite() && end.IsFinite())) {
            MakeInvalid();
        }
        return;
    }
    const double chordLength = (end - start).Length();
    if (!std::isfinite(chordLength)) {
        MakeInvalid();
    } else if (t < kFlatBulge || chordLength == 0.0) {
        kind = Kind::Flat;
        length = chordLength;
    } else {
        // r |sweep| = L (1 + t^2) / (4 t) * 4 atan t, without the far-away radius.
        kind = Kind::Minor;
        length = chordLength * (1.0 + t * t) * (tamo::maths::Elementary::Atan(t) / t);
    }
}

Vector2d ArcData::PointAt(double parameter) const noexcept {
    if (kind == Kind::Invalid) {
        return {kNaN, kNaN};
    }
    if (kind == Kind::Point || length == 0.0) {
        return start;
    }
    // The fraction of the way, exactly 0 and 1 at the range's ends, which give the ends as kept.
    const double f = parameter / length;
    if (f == 0.0) {
        return start;
    }
    if (f == 1.0) {
        return end;
    }
    switch (kind) {
        case Kind::Flat:
            return start * (1.0 - f) + end * f;
        case Kind::Minor: {
            // Seen from the start, the point at fraction f lies in the chord's direction turned
            // by (f - 1) a, a = sweep / 2, at the distance L sin(f a) / sin(a).
            const double half = 2.0 * tamo::maths::Elementary::Atan(bulge);
            const double sinHalf = 2.0 * bulge / (1.0 + bulge * bulge);
            return start + Rotated(end - start, (f - 1.0) * half) *
                               (tamo::maths::Elementary::Sin(f * half) / sinHalf);
        }
        default: {
            const double angle = startAngle + sweep * f;
            return origin + (toCenter + Vector2d(tamo::maths::Elementary::Cos(angle),
                                                 tamo::maths::Elementary::Sin(angle)) *
                                            radius);
        }
    }
}

Vector2d ArcData::TangentAt(double parameter) const noexcept {
    if (kind == Kind::Invalid) {
        return {kNaN, kNaN};
    }
    if (kind == Kind::Point || length == 0.0) {
        return Vector2d::Zero;
    }
    const double f = parameter / length;
    const Vector2d chord = end - start;
    const double chordLength = chord.Length();
    switch (kind) {
        case Kind::Flat:
            return chord * (1.0 / chordLength);
        case Kind::Minor:
            // The chord's direction turned by -a at the start and by a at the end.
            return Rotated(chord * (1.0 / chordLength),
                           (2.0 * f - 1.0) * 2.0 * tamo::maths::Elementary::Atan(bulge));
        default: {
            const double angle = startAngle + sweep * f;
            const double turn = sweep > 0.0 ? 1.0 : -1.0;
            return Vector2d(-tamo::maths::Elementary::Sin(angle),
                            tamo::maths::Elementary::Cos(angle)) *
                   turn;
        }
    }
}

bool ArcData::Spans(double angle) const noexcept {
    // Angle travelled from the start to `angle` in the arc's own direction, in [0, 2 pi).
    double travelled = std::fmod(sweep >= 0.0 ? angle - startAngle : startAngle - angle, kTwoPi);
    if (travelled < 0.0) {
        travelled += kTwoPi;
    }
    return travelled <= std::abs(sweep);
}

Vector2d ArcData::Bisector() const noexcept {
    // The chord's right-hand normal for an anticlockwise arc, its left-hand one otherwise.
    const Vector2d chord = end - start;
    const double scale = (bulge > 0.0 ? 1.0 : -1.0) / chord.Length();
    return {chord.GetY() * scale, -chord.GetX() * scale};
}

AreaMoments ArcData::Segment(const Vector2d& reference, double unit) const noexcept {
    const double inverse = 1.0 / unit;
    switch (kind) {
        case Kind::Invalid:
            return {kNaN, kNaN, kNaN};
        case Kind::Minor: {
            // Area L^2 g(t), centroid on the chord's perpendicular bisector, m(t) L^3 / area
            // beyond the chord's middle towards the arc.
            const Vector2d a = Relative(start, reference, unit);
            const Vector2d b = Relative(end, reference, unit);
            const Vector2d chord = b - a;
            const Vector2d middle = (a + b) * 0.5;
            const double squared = chord.Dot(chord);
            const UnitSegment unitSegment = UnitSegmentOf(std::abs(bulge));
            const double area = (bulge > 0.0 ? squared : -squared) * unitSegment.area;
            const double moment = squared * unitSegment.moment;
            return {area, area * middle.GetX() + chord.GetY() * moment,
                    area * middle.GetY() - chord.GetX() * moment};
        }
        case Kind::Major: {
            // Sector minus triangle about the centre, h = |sweep| / 2 > pi / 2 so nothing
            // cancels: area r^2 (h - sin h cos h), moment about the centre 2/3 r^3 sin^3 h along
            // the bisector.
            const Vector2d c = Relative(origin, reference, unit) + toCenter * inverse;
            const double r = radius * inverse;
            const double h = std::abs(sweep) / 2.0;
            const double sign = sweep > 0.0 ? 1.0 : -1.0;
            const double area =
                sign * r * r *
                (h - tamo::maths::Elementary::Sin(h) * tamo::maths::Elementary::Cos(h));
            const double s = tamo::maths::Elementary::Sin(h);
            const double reach = sign * 2.0 / 3.0 * r * r * r * s * s * s;
            const double bisector = startAngle + sweep / 2.0;
            return {area, area * c.GetX() + reach * tamo::maths::Elementary::Cos(bisector),
                    area * c.GetY() + reach * tamo::maths::Elementary::Sin(bisector)};
        }
        default:
            return {};
    }
}

OwnerPtr<ICurve2d> Arc2d::Clone() const {
    return MakeOwner<Arc2d>(*this);
}

}  // namespace brel::standin

namespace brel {

OwnerPtr<IArc2d> IArc2d::Create(const Vector2d& center, double radius, double startAngle,
                                double sweepAngle) {
    return MakeOwner<standin::Arc2d>(
        standin::ArcData::FromCenter(center, radius, startAngle, sweepAngle));
}

OwnerPtr<ICurve2d> IArc2d::CreateFromBulge(const Vector2d& start, const Vector2d& end,
                                           double bulge) {
    const double length = (end - start).Length();
    if (!(std::abs(bulge) >= standin::kFlatBulge) || !std::isfinite(bulge) || !start.IsFinite() ||
        !end.IsFinite() || !(length > 0.0) || !std::isfinite(length)) {
        return CreationSeam::CreateStandardLine(start, end);
    }
    return MakeOwner<standin::Arc2d>(standin::ArcData::FromBulge(start, end, bulge));
}

}  // namespace brel
