#pragma once

#include <string>
#include <vector>

#include "BrelGeometryInterface/IPolyCurve.h"
#include "BrelGeometryInterface/IPolygon.h"

// Measures of the stand-in that the interfaces do not offer, for tests that check them against
// other geometry code.
namespace brel::standin {

// Signed area of `loop` in mm^2, as IsAnticlockwise weighs it: positive anticlockwise, arcs'
// circular segments included, an open chain closed by a straight segment back to its start,
// 0 for an empty loop, NaN for non-finite points and for a loop of another implementation.
// Within the bound of IPolyCurve.h; +-inf where the area exceeds the largest double (a loop more
// than about 1e154 mm across), and rounded to the subnormals or 0 below the smallest.
BREL_GEOMETRY_API double SignedArea(const IPolyCurve& loop);

// Whether two loops, or two polygons, of the stand-in share one block of storage: a copy
// (Clone, GetLoop, AddLoop, a polygon's loops after its Clone) does until either of them
// changes. False for distinct blocks and for objects of another implementation.
BREL_GEOMETRY_API bool SharesStorage(const IPolyCurve& a, const IPolyCurve& b);
BREL_GEOMETRY_API bool SharesStorage(const IPolygon& a, const IPolygon& b);

// The kernel sets (box, area, moments: see Kernels.h) this machine runs, widest first, by name
// ("avx512f", "avx2", "baseline"); "baseline" is always last.
BREL_GEOMETRY_API std::vector<std::string> KernelSetNames();

// Makes every loop of the stand-in use the named set from now on, on every thread; false (and no
// change) for a name not in KernelSetNames(). Every set answers the same bits, so this changes
// speed only: for the tests and benchmarks that compare them.
BREL_GEOMETRY_API bool UseKernelSet(const std::string& name);

}  // namespace brel::standin
