// The library on the stand-in platform's real geometry: answers on shapes whose answers are
// known.

#include <atomic>
#include <cmath>
#include <initializer_list>

#include "BrelGeometryInterface/CreationSeam.h"
#include "BrelGeometryInterface/ILine2d.h"
#include "TestSupport.h"

namespace tamo::test {
namespace {

using ::testing::IsEmpty;

// A loop of straight edges through `points`; closed loops get the edge back to the first point.
OwnerPtr<IPolyCurve> LoopThrough(std::initializer_list<Vector2d> points, bool closed = true) {
    OwnerPtr<IPolyCurve> loop = IPolyCurve::Create();
    const std::vector<Vector2d> p(points);
    // Written as i + 1 < size because size() - 1 would wrap around for an empty list. Six points
    // give five edges here, before the closing one.
    for (std::size_t i = 0; i + 1 < p.size(); ++i) {
        loop->AppendCurve(brel::ILine2d::Create(p[i], p[i + 1]));
    }
    if (closed) {
        // Needs at least one point, since back() and front() are undefined on an empty vector.
        loop->AppendCurve(brel::ILine2d::Create(p.back(), p.front()));
    }
    return loop;
}

// The position in the list becomes the loop index that the tests pass on. The callers keep
// ownership of their loops and hold them until the test ends.
OwnerPtr<IPolygon> PolygonOf(std::initializer_list<const IPolyCurve*> loops) {
    OwnerPtr<IPolygon> polygon = IPolygon::Create();
    for (const IPolyCurve* loop : loops) {
        polygon->AddLoop(loop);
    }
    return polygon;
}

// Exact for these coordinates up to a few rounding steps of the area sums.
constexpr double kTolerance = 1e-9;

void ExpectNear(const Vector2d& actual, const Vector2d& expected) {
    EXPECT_NEAR(actual.GetX(), expected.GetX(), kTolerance);
    EXPECT_NEAR(actual.GetY(), expected.GetY(), kTolerance);
}

// Checks the long edge on a loop along the axes and on a turned copy, so an answer that merely
// picks the x axis would fail on the second one.
TEST(StandInTest, RectanglesLongEdgeRunsAlongItsFirstLongSide) {
    const auto axisAligned = LoopThrough({{0, 0}, {20, 0}, {20, 5}, {0, 5}});
    // The same rectangle turned by 30 degrees about the origin.
    const double c = std::sqrt(3.0) / 2;
    // c and s are the cosine and sine of 30 degrees. A corner (x, y) turns into (x * c - y * s, x
    // * s + y * c), so (20, 5) becomes the third point below.
    const double s = 0.5;
    const auto turned =
        LoopThrough({{0, 0}, {20 * c, 20 * s}, {20 * c - 5 * s, 20 * s + 5 * c}, {-5 * s, 5 * c}});
    const auto polygon = PolygonOf({axisAligned.Get(), turned.Get()});
    brel::testing::WarningCapture warnings;
    Vector2d direction;
    ASSERT_TRUE(TamoPolygonUtil().GetLongEdgeDir(polygon.Get(), 0, direction));
    ExpectNear(direction, Vector2d(1, 0));
    ASSERT_TRUE(TamoPolygonUtil().GetLongEdgeDir(polygon.Get(), 1, direction));
    ExpectNear(direction, Vector2d(c, s));
    EXPECT_TRUE(TamoPolygonUtil().IsLoopRectangle(polygon.Get(), 1, 0.0));
    EXPECT_FALSE(TamoPolygonUtil().IsRectangle(polygon.Get(), 0.0));  // two loops
    // The first curve of loop 0 runs from (0, 0) to (20, 0), so its end tangent is (1, 0).
    ExpectNear(TamoPolygonUtil().GetFirstCurvetEndTangent(polygon.Get()), Vector2d(1, 0));
    EXPECT_THAT(warnings.Warnings(), IsEmpty());
}

// The hole would move the centroid if it were counted: (100 * 5 - 4 * 3) / 96 is about 5.08 on
// both axes, far outside kTolerance from the expected 5.
TEST(StandInTest, CentroidOfOneLoopIgnoresTheOtherLoops) {
    const auto outer = LoopThrough({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    const auto hole = LoopThrough({{2, 2}, {2, 4}, {4, 4}, {4, 2}});  // clockwise
    const auto slab = PolygonOf({outer.Get(), hole.Get()});
    const auto outerAlone = PolygonOf({outer.Get()});

    std::atomic<int> created{0};
    // Installed after the two test polygons are built, so the counter sees just the polygons
    // created by the calls below. It passes creation on to the standard one, which keeps the
    // geometry real.
    brel::ScopedPolygonFactory counting([&created] {
        ++created;
        return brel::CreationSeam::CreateStandardPolygon();
    });
    Vector2d ofSlab;
    Vector2d ofOuterAlone;
    ASSERT_TRUE(TamoPolygonUtil().GetCentroid(slab.Get(), 0, ofSlab));
    ASSERT_TRUE(TamoPolygonUtil().GetCentroid(outerAlone.Get(), 0, ofOuterAlone));
    EXPECT_EQ(created, 2);  // one temporary polygon per call
    ExpectNear(ofSlab, Vector2d(5, 5));
    EXPECT_EQ(ofSlab, ofOuterAlone);

    Vector2d ofHole;
    // A clockwise loop has a negative signed area, yet the centroid must still be its middle, (3,
    // 3).
    ASSERT_TRUE(TamoPolygonUtil().GetCentroid(slab.Get(), 1, ofHole));
    ExpectNear(ofHole, Vector2d(3, 3));
    // The work is done on the temporary polygon; the slab keeps both loops and, as checked next,
    // their directions.
    EXPECT_EQ(slab->GetLoopCount(), 2);
    EXPECT_TRUE(TamoPolygonUtil().IsLoopAnticlockwise(slab.Get(), 0));
    EXPECT_FALSE(TamoPolygonUtil().IsLoopAnticlockwise(slab.Get(), 1));
    const Box3d box = TamoPolygonUtil().GetLoopBox(slab.Get(), 1);
    EXPECT_EQ(box.GetSize(), brel::Vector3d(2, 2, 0));
}

TEST(StandInTest, OpenLShapedChainIsClosedByOneSegment) {
    OwnerPtr<IPolyCurve> chain =
        LoopThrough({{0, 0}, {10, 0}, {10, 5}, {5, 5}, {5, 10}, {0, 10}}, false);
    int segments = 0;
    // Installed after LoopThrough has made its five edges, so the count starts at zero for the
    // closing segment.
    brel::ScopedLineFactory counting([&segments](const Vector2d& start, const Vector2d& end) {
        ++segments;
        return brel::CreationSeam::CreateStandardLine(start, end);
    });
    // Kept to show below that the loop was extended in place and the owner was not given a new
    // one.
    const IPolyCurve* const loop = chain.Get();
    ASSERT_FALSE(chain->IsClosed());

    brel::testing::WarningCapture warnings;
    EXPECT_TRUE(TamoPolygonUtil::MakeCurveClosed(chain));
    EXPECT_EQ(chain.Get(), loop);
    EXPECT_EQ(segments, 1);
    ASSERT_EQ(chain->GetCurveCount(), 6);
    // Five edges had the indices 0 to 4, so the closing segment is number 5. It runs from the last
    // point, (0, 10), back to the origin.
    const OwnerPtr<ICurve2d> closing = chain->GetCurve(5);
    EXPECT_EQ(closing->GetStartPoint(), Vector2d(0, 10));
    EXPECT_EQ(closing->GetEndPoint(), Vector2d(0, 0));
    EXPECT_TRUE(chain->IsClosed());
    EXPECT_TRUE(chain->IsAnticlockwise());

    // Closed now: a second call only repeats the box test.
    EXPECT_TRUE(TamoPolygonUtil::MakeCurveClosed(chain));
    EXPECT_EQ(segments, 1);
    EXPECT_EQ(chain->GetCurveCount(), 6);
    EXPECT_THAT(warnings.Warnings(), IsEmpty());
}

TEST(StandInTest, ChainOfOneLineIsClosedButRefusedAsTooNarrow) {
    OwnerPtr<IPolyCurve> chain = LoopThrough({{0, 0}, {10, 0}}, false);
    brel::testing::WarningCapture warnings;
    // The line back from (10, 0) to (0, 0) closes the chain, but the box is 10 by 0 and fails the
    // width test.
    EXPECT_FALSE(TamoPolygonUtil::MakeCurveClosed(chain));
    EXPECT_EQ(chain->GetCurveCount(), 2);  // the segment stays
    ASSERT_EQ(warnings.Warnings().size(), 1u);
    ExpectWarning(warnings.Warnings()[0], "tamo::TamoPolygonUtil::MakeCurveClosed", L"窄边小于1mm",
                  L"2020-06-23", kLoopClosingMaintainer);
}

TEST(StandInTest, SplitEdgeIsCountedOnceAfterRegularising) {
    // A square whose bottom edge is split in two at (4, 0).
    const auto split = LoopThrough({{0, 0}, {4, 0}, {10, 0}, {10, 10}, {0, 10}});
    const auto triangle = LoopThrough({{20, 0}, {30, 0}, {20, 10}});
    OwnerPtr<IPolygon> polygon = PolygonOf({split.Get(), triangle.Get()});
    const IPolygon* const held = polygon.Get();

    // These counts must come before GetCurvesCount4LoopInPolygon, which changes the polygon for
    // good. The split square has 5 edges and the triangle 3, so the whole polygon has 8.
    EXPECT_EQ(TamoPolygonUtil().GetLoopCurveCount(polygon.Get(), 0), 5);
    EXPECT_EQ(TamoPolygonUtil().GetCurveCount(polygon.Get()), 8);
    EXPECT_EQ(TamoPolygonUtil().GetAllCurves(polygon.Get()).size(), 8u);
    int visits = 0;
    TamoPolygonUtil().TraverseAllCurves(polygon.Get(), [&visits](const ICurve2d* curve, int, int) {
        visits += curve != nullptr ? 1 : 0;
        return true;
    });
    EXPECT_EQ(visits, 8);

    // The edges (0, 0) to (4, 0) and (4, 0) to (10, 0) lie on one line and become one, which takes
    // loop 0 from 5 curves to 4.
    EXPECT_EQ(TamoPolygonUtil::GetCurvesCount4LoopInPolygon(polygon, 0), 4);
    // The owner still holds the same polygon object, so raw pointers to it stay valid across the
    // call.
    EXPECT_EQ(polygon.Get(), held);
    EXPECT_EQ(TamoPolygonUtil().GetLoopCurveCount(polygon.Get(), 0), 4);  // the change stays
    EXPECT_EQ(TamoPolygonUtil::GetCurvesCount4LoopInPolygon(polygon, 1), 3);
    // The polygon has loops 0 and 1; an index past them gives -1, not a count of 0.
    EXPECT_EQ(TamoPolygonUtil::GetCurvesCount4LoopInPolygon(polygon, 2), -1);
}

}  // namespace
}  // namespace tamo::test
