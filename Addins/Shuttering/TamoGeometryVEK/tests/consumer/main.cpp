// Builds a 30 by 10 slab on the platform and asks the library about it; exits 0 when the answers
// are right.
#include <cstdio>

#include "BrelGeometryInterface/ILine2d.h"
#include "BrelGeometryInterface/IPolygon.h"
#include "TamoVekPolygonUtils.h"

// Uses the library from a plain program without a test framework: four lines make a rectangular
// slab, four answers are compared, and the result becomes the exit code.
int main() {
    brel::OwnerPtr<brel::IPolyCurve> loop = brel::IPolyCurve::Create();
    const brel::Vector2d corners[] = {{0, 0}, {30, 0}, {30, 10}, {0, 10}};
    for (int i = 0; i < 4; ++i) {
        // The modulo leads the last line from corner 3 back to corner 0, closing the loop.
        loop->AppendCurve(brel::ILine2d::Create(corners[i], corners[(i + 1) % 4]));
    }
    brel::OwnerPtr<brel::IPolygon> slab = brel::IPolygon::Create();
    slab->AddLoop(loop.Get());

    const tamo::TamoPolygonUtil util;
    brel::Vector2d centroid;
    brel::Vector2d direction;
    // Evaluation stops at the first wrong answer, so centroid and direction are compared only
    // after their getters succeed.
    const bool ok =
        util.GetCurveCount(slab.Get()) == 4 && util.IsRectangle(slab.Get(), 0.0) &&
        util.GetCentroid(slab.Get(), 0, centroid) && centroid == brel::Vector2d(15, 5) &&
        util.GetLongEdgeDir(slab.Get(), 0, direction) && direction == brel::Vector2d(1, 0);
    std::printf("%s\n", ok ? "consumer: answers as expected" : "consumer: wrong answers");
    return ok ? 0 : 1;
}
