/*
 * Lets gtest show vectors and boxes as readable text and compares them within a tolerance. The
 * PrintTo overloads sit in the value types' own namespace, where gtest finds them by
 * argument-dependent lookup. Near returns an AssertionResult for EXPECT_TRUE, and its failure text
 * goes through PrintToString back to those overloads.
 */
#pragma once

// Printing and approximate comparison of the platform's value types in test expectations.

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

#include "BrelMathInterface/Box3d.h"
#include "BrelMathInterface/Vector2d.h"

namespace brel {

inline void PrintTo(const Vector2d& v, std::ostream* os) {
    *os << "(" << v.GetX() << ", " << v.GetY() << ")";
}

inline void PrintTo(const Vector3d& v, std::ostream* os) {
    *os << "(" << v.GetX() << ", " << v.GetY() << ", " << v.GetZ() << ")";
}

inline void PrintTo(const Box3d& box, std::ostream* os) {
    // An empty box is marked and its bounds are still printed, so a failure shows both.
    if (box.IsEmpty()) {
        *os << "empty ";
    }
    *os << "[";
    PrintTo(box.GetMin(), os);
    *os << " .. ";
    PrintTo(box.GetMax(), os);
    *os << "]";
}

namespace test {

inline testing::AssertionResult Near(const Vector2d& actual, const Vector2d& expected,
                                     double tolerance) {
    const double distance = (actual - expected).Length();
    // A NaN distance fails this comparison, so it ends in the failure below.
    if (distance <= tolerance) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure()
           << testing::PrintToString(actual) << " is " << distance << " from "
           << testing::PrintToString(expected) << " (tolerance " << tolerance << ")";
}

// Both boxes empty, or their x and y bounds within `tolerance` and both Z extents 0.
inline testing::AssertionResult Near(const Box3d& actual, const Box3d& expected, double tolerance) {
    // Equal bounds are close, infinite ones included.
    const auto close = [tolerance](double a, double b) {
        // The equality test comes first because infinity minus infinity is NaN, which would fail
        // the tolerance test.
        return a == b || std::abs(a - b) <= tolerance;
    };
    // Z is read from `actual` alone and must be exactly 0; the tolerance covers x and y only.
    const bool same =
        actual.IsEmpty() == expected.IsEmpty() &&
        (actual.IsEmpty() || (close(actual.GetMin().GetX(), expected.GetMin().GetX()) &&
                              close(actual.GetMin().GetY(), expected.GetMin().GetY()) &&
                              close(actual.GetMax().GetX(), expected.GetMax().GetX()) &&
                              close(actual.GetMax().GetY(), expected.GetMax().GetY()) &&
                              actual.GetMin().GetZ() == 0.0 && actual.GetMax().GetZ() == 0.0));
    if (same) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure()
           << testing::PrintToString(actual) << " is not " << testing::PrintToString(expected)
           << " (tolerance " << tolerance << ")";
}

inline Box3d Box2d(double minX, double minY, double maxX, double maxY) {
    return Box3d(Vector3d(minX, minY, 0.0), Vector3d(maxX, maxY, 0.0));
}

}  // namespace test
}  // namespace brel
