/*
 * Checks the edge cases of boxes and intervals: when a box counts as empty and what size it then
 * has, how merged points widen it, and midpoints near the largest double.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

#include "BrelMathInterface/Box3d.h"
#include "BrelMathInterface/Intervald.h"

namespace {

using brel::Box3d;
using brel::Intervald;
using brel::Vector3d;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(Box3dTest, DefaultBoxIsEmptyWithoutExtent) {
    const Box3d box;
    EXPECT_TRUE(box.IsEmpty());
    EXPECT_EQ(box.GetSize(), Vector3d(0, 0, 0));
    EXPECT_EQ(box, Box3d());
}

TEST(Box3dTest, MergingAPointIntoTheEmptyBoxGivesThatPointAlone) {
    Box3d box;
    box.MergePoint(Vector3d(3, -4, 5));
    EXPECT_FALSE(box.IsEmpty());
    EXPECT_EQ(box, Box3d(Vector3d(3, -4, 5), Vector3d(3, -4, 5)));
    EXPECT_EQ(box.GetSize(), Vector3d(0, 0, 0));

    // Now x widens down to -1 and y up to 2, so the size is 3 - (-1) = 4 by 2 - (-4) = 6.
    box.MergePoint(Vector3d(-1, 2, 5));
    EXPECT_EQ(box, Box3d(Vector3d(-1, -4, 5), Vector3d(3, 2, 5)));
    EXPECT_EQ(box.GetSize(), Vector3d(4, 6, 0));
}

TEST(Box3dTest, NaNCoordinateLeavesItsAxisAsItIs) {
    Box3d box(Vector3d(0, 0, 0), Vector3d(1, 1, 1));
    // A NaN bound would make the whole box empty, so only y may change here.
    box.MergePoint(Vector3d(kNaN, 5, kNaN));
    EXPECT_EQ(box, Box3d(Vector3d(0, 0, 0), Vector3d(1, 5, 1)));
}

TEST(Box3dTest, BoxInvertedOrNaNOnOneAxisIsEmpty) {
    // Only y is inverted (2 above 1), yet the size must be zero on all axes.
    const Box3d inverted(Vector3d(0, 2, 0), Vector3d(1, 1, 1));
    const Box3d withNaN(Vector3d(0, 0, kNaN), Vector3d(1, 1, 1));
    for (const Box3d& box : {inverted, withNaN}) {
        EXPECT_TRUE(box.IsEmpty());
        EXPECT_EQ(box.GetSize(), Vector3d(0, 0, 0));
    }
    // A flat box (min == max on an axis) is not empty.
    EXPECT_FALSE(Box3d(Vector3d(0, 0, 0), Vector3d(1, 1, 0)).IsEmpty());
}

TEST(IntervaldTest, MiddleStaysInsideWhereTheSumOfTheBoundsWouldOverflow) {
    // The bounds add up to 1.5 * DBL_MAX, which overflows to infinity before any halving.
    const Intervald near(DBL_MAX / 2, DBL_MAX);
    EXPECT_TRUE(std::isfinite(near.Middle()));
    EXPECT_DOUBLE_EQ(near.Middle(), 0.75 * DBL_MAX);
    EXPECT_TRUE(std::isnan(Intervald(0, kNaN).Middle()));
}

}  // namespace
