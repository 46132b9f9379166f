#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "BrelGeometryInterface/IPolygon.h"
#include "PolyCurve.h"
#include "SharedBlock.h"

namespace brel::standin {

// The stand-in's polygon: a handle to its loops (themselves handles, see PolyCurve), shared with
// its copies until one of them changes, so that Clone and a copy cost O(1) whatever the size.
// It remembers the tolerances it was last regularised with, until it changes, so that
// Regularize with the same tolerances again answers false in O(1): regularising is idempotent.
class Polygon final : public IPolygon {
public:
    int GetLoopCount() const override;
    OwnerPtr<IPolyCurve> GetLoop(int index) const override;
    bool AddLoop(const IPolyCurve* loop) override;
    bool CalculateCentroid(Vector2d& centroid) const override;
    bool Regularize(double lengthTolerance, double angleTolerance) override;
    OwnerPtr<IPolygon> Clone() const override;

    // Whether this polygon and `other` share one block of loops.
    bool SharesDataWith(const Polygon& other) const { return m_data.SharesWith(other.m_data); }

private:
    // The tolerances a regularised polygon is regular for, bit for bit (so that NaN and -0.0
    // compare as exactly what was given), with the one platform tolerance that Regularize reads
    // (LENGTH_EPS, which decides whether a loop is closed).
    struct RegularFor {
        std::uint64_t lengthTolerance;
        std::uint64_t angleTolerance;
        std::uint64_t lengthEps;

        static RegularFor Now(double lengthTolerance, double angleTolerance);
        bool operator==(const RegularFor& other) const noexcept;
    };
    struct PolygonData {
        std::vector<PolyCurve> loops;
        std::optional<RegularFor> regular;  // nothing until regularised, and after any change
    };

    const std::vector<PolyCurve>& Loops() const noexcept { return m_data.Read().loops; }
    // The data for writing: detached from every copy, and no longer known to be regular. Every
    // mutator writes through it.
    PolygonData& Data();

    SharedBlock<PolygonData> m_data;
};

// Tidies one loop as Polygon::Regularize describes; true when it changed the loop.
bool RegularizeLoop(PolyCurve& loop, double lengthTolerance, double angleTolerance);

}  // namespace brel::standin
