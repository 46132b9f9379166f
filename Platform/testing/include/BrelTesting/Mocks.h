#pragma once

// GoogleMock doubles of the platform's interfaces.
//
// Each mock can report its destruction through Die(), so that a test can check that an object
// handed out is destroyed exactly once, and in which order:
//   auto* curve = new MockCurve2d;
//   EXPECT_CALL(*curve, Die());
// A mock that is never destroyed is reported by GoogleMock as leaked at the end of the test
// program.

#include <gmock/gmock.h>

#include "BrelGeometryInterface/ICurve2d.h"
#include "BrelGeometryInterface/ILine2d.h"
#include "BrelGeometryInterface/IPolyCurve.h"
#include "BrelGeometryInterface/IPolygon.h"

namespace brel::testing {

class MockCurve2d : public ILine2d {
public:
    ~MockCurve2d() override { Die(); }
    MOCK_METHOD(void, Die, ());
    MOCK_METHOD(double, GetLength, (), (const, override));
    MOCK_METHOD(Intervald, GetParameterRange, (), (const, override));
    MOCK_METHOD(Vector2d, GetPointAt, (double), (const, override));
    MOCK_METHOD(Vector2d, GetTangentAt, (double), (const, override));
    MOCK_METHOD(OwnerPtr<ICurve2d>, Clone, (), (const, override));
    MOCK_METHOD(Vector2d, GetStartPoint, (), (const, override));
    MOCK_METHOD(Vector2d, GetEndPoint, (), (const, override));
    MOCK_METHOD(Vector2d, GetEndTangent, (), (const, override));
};

class MockPolyCurve : public IPolyCurve {
public:
    ~MockPolyCurve() override { Die(); }
    MOCK_METHOD(void, Die, ());
    MOCK_METHOD(int, GetCurveCount, (), (const, override));
    MOCK_METHOD(OwnerPtr<ICurve2d>, GetCurve, (int), (const, override));
    MOCK_METHOD(bool, GetCurves, (CurveList&), (const, override));
    MOCK_METHOD(bool, AppendCurve, (OwnerPtr<ICurve2d>), (override));
    MOCK_METHOD(bool, IsClosed, (), (const, override));
    MOCK_METHOD(bool, IsAnticlockwise, (), (const, override));
    MOCK_METHOD(bool, IsRectangle, (), (const, override));
    MOCK_METHOD(Box3d, GetBox, (), (const, override));
    MOCK_METHOD(OwnerPtr<IPolyCurve>, Clone, (), (const, override));
};

class MockPolygon : public IPolygon {
public:
    ~MockPolygon() override { Die(); }
    MOCK_METHOD(void, Die, ());
    MOCK_METHOD(int, GetLoopCount, (), (const, override));
    MOCK_METHOD(OwnerPtr<IPolyCurve>, GetLoop, (int), (const, override));
    MOCK_METHOD(bool, AddLoop, (const IPolyCurve*), (override));
    MOCK_METHOD(bool, CalculateCentroid, (Vector2d&), (const, override));
    MOCK_METHOD(bool, Regularize, (double, double), (override));
    MOCK_METHOD(OwnerPtr<IPolygon>, Clone, (), (const, override));
};

// Hands `object` over as an owner; for use in actions: Return(ByMove(Own(mock))).
template <class Interface, class Mock>
OwnerPtr<Interface> Own(Mock* object) {
    return OwnerPtr<Interface>(object);
}

}  // namespace brel::testing
