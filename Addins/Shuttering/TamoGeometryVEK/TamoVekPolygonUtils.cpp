#include "TamoVekPolygonUtils.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

#include "BrelDevService/DebugMessageMgr.h"
#include "BrelGeometryInterface/ILine2d.h"
#include "BrelMathInterface/Constants.h"
#include "BrelMathInterface/Intervald.h"

namespace tamo {

using brel::Constants;
using brel::ILine2d;
using brel::Intervald;

namespace {

// Who looks after the checks: the loop-closing checks of MakeCurveClosed have their own
// maintainer, every other check the ordinary one.
const wchar_t* const kMaintainer = L"shuttering-geometry";
const wchar_t* const kLoopClosingMaintainer = L"shuttering-loop-closing";

// Sends one warning to the platform's debug-message manager. The strings are temporaries of the
// caller's expression and end with it.
void ReportWarning(const std::string& file, int line, const std::string& function,
                   const std::wstring& message, const std::wstring& maintainer,
                   const std::wstring& date) {
    brel::DebugMessageMgr::GetDebugMessageMgr().ShowDebugWarn(file, line, function, message,
                                                              maintainer, date);
}

// Validated loop access: an owned copy of loop `loopIndex`, or an empty owner for a null polygon,
// an index outside [0, loop count) or a loop the platform does not supply. Costs one
// GetLoopCount and one GetLoop at most; sends no warning.
OwnerPtr<IPolyCurve> FetchLoop(const IPolygon* pPolygon, int loopIndex) {
    if (pPolygon == nullptr || loopIndex < 0) {
        return OwnerPtr<IPolyCurve>();
    }
    if (loopIndex >= pPolygon->GetLoopCount()) {
        return OwnerPtr<IPolyCurve>();
    }
    return pPolygon->GetLoop(loopIndex);
}

// How a curve's length L compares with the running maximum M under the tolerance T. Each side's
// difference of at most T counts as equal; any comparison with a NaN is false, so a NaN length
// never comes out longer.
enum class LengthOrder { kShorter, kEqual, kLonger };

LengthOrder CompareLength(double length, double maxLength, double tolerance) {
    if (length > maxLength) {
        return length - maxLength <= tolerance ? LengthOrder::kEqual : LengthOrder::kLonger;
    }
    return maxLength - length <= tolerance ? LengthOrder::kEqual : LengthOrder::kShorter;
}

// Constants::MIN_MODEL_SIZE, read now; where it is zero, a tolerance relative to this curve's
// own length, so that very long curves still compare sensibly.
double LengthTolerance(double length) {
    const double minModelSize = Constants::MIN_MODEL_SIZE;
    if (minModelSize == 0.0) {
        const double relative = std::fabs(length * 1e-12);
        return relative > 1e-12 ? relative : 1e-12;
    }
    return minModelSize;
}

}  // namespace

TamoPolygonUtil& TamoPolygonUtil::operator=(const TamoPolygonUtil&) = default;

// The exported signature is fixed: add-ins bind to it as it is, without noexcept.
// NOLINTNEXTLINE(performance-noexcept-move-constructor)
TamoPolygonUtil& TamoPolygonUtil::operator=(TamoPolygonUtil&&) = default;

int TamoPolygonUtil::GetLoopCurveCount(const IPolygon* pPolygon, int loopIndex) const {
    const OwnerPtr<IPolyCurve> opLoop = FetchLoop(pPolygon, loopIndex);
    if (!opLoop) {
        return 0;
    }
    return opLoop->GetCurveCount();
}

Box3d TamoPolygonUtil::GetLoopBox(const IPolygon* pPolygon, int loopIndex) const {
    const OwnerPtr<IPolyCurve> opLoop = FetchLoop(pPolygon, loopIndex);
    if (!opLoop) {
        return Box3d();
    }
    return opLoop->GetBox();
}

bool TamoPolygonUtil::IsLoopAnticlockwise(const IPolygon* pPolygon, int loopIndex) const {
    const OwnerPtr<IPolyCurve> opLoop = FetchLoop(pPolygon, loopIndex);
    if (!opLoop) {
        return false;
    }
    return opLoop->IsAnticlockwise();
}

bool TamoPolygonUtil::IsLoopRectangle(const IPolygon* pPolygon, int loopIndex,
                                      double /*tolerance*/) const {
    const OwnerPtr<IPolyCurve> opLoop = FetchLoop(pPolygon, loopIndex);
    if (!opLoop) {
        return false;
    }
    return opLoop->IsRectangle();
}

bool TamoPolygonUtil::IsRectangle(const IPolygon* pPolygon, double /*tolerance*/) const {
    if (pPolygon == nullptr) {
        return false;
    }
    if (pPolygon->GetLoopCount() != 1) {
        return false;
    }
    const OwnerPtr<IPolyCurve> opLoop = FetchLoop(pPolygon, 0);
    if (!opLoop) {
        return false;
    }
    return opLoop->IsRectangle();
}

bool TamoPolygonUtil::GetCentroid(const IPolygon* pPolygon, int loopIndex,
                                  Vector2d& centroid) const {
    const OwnerPtr<IPolyCurve> opLoop = FetchLoop(pPolygon, loopIndex);
    if (!opLoop) {
        return false;
    }
    // The loop copy is declared first so that it outlives the polygon that points to it.
    const OwnerPtr<IPolygon> opLoopPolygon = IPolygon::Create();
    if (!opLoopPolygon) {
        return false;
    }
    opLoopPolygon->AddLoop(opLoop.Get());
    return opLoopPolygon->CalculateCentroid(centroid);
}

CurveList TamoPolygonUtil::GetLoopCurves(const IPolygon* pPolygon, int loopIndex) const {
    if (pPolygon == nullptr) {
        ReportWarning(__FILE__, __LINE__, "tamo::TamoPolygonUtil::GetLoopCurves", L"pIPolygon为空",
                      kMaintainer, L"2020/01/06");
        return CurveList();
    }
    const OwnerPtr<IPolyCurve> opLoop = FetchLoop(pPolygon, loopIndex);
    if (!opLoop) {
        ReportWarning(__FILE__, __LINE__, "tamo::TamoPolygonUtil::GetLoopCurves", L"pLoop为空",
                      kMaintainer, L"2020/01/06");
        return CurveList();
    }
    CurveList curves;
    opLoop->GetCurves(curves);
    return curves;
}

CurveList TamoPolygonUtil::GetAllCurves(const IPolygon* pPolygon) const {
    if (pPolygon == nullptr) {
        return CurveList();
    }
    CurveList curves;
    const int loopCount = pPolygon->GetLoopCount();
    for (int loopIndex = 0; loopIndex < loopCount; ++loopIndex) {
        const OwnerPtr<IPolyCurve> opLoop = FetchLoop(pPolygon, loopIndex);
        if (!opLoop) {
            ReportWarning(__FILE__, __LINE__, "tamo::TamoPolygonUtil::GetAllCurves", L"pLoop为空",
                          kMaintainer, L"2020/01/06");
            continue;
        }
        // Appends behind the curves of the loops before.
        opLoop->GetCurves(curves);
    }
    return curves;
}

int TamoPolygonUtil::GetCurveCount(const IPolygon* pPolygon) const {
    if (pPolygon == nullptr) {
        return 0;
    }
    // Summed wide so that many large loops cannot overflow; the total is clamped to int.
    std::int64_t curveCount = 0;
    const int loopCount = pPolygon->GetLoopCount();
    for (int loopIndex = 0; loopIndex < loopCount; ++loopIndex) {
        const OwnerPtr<IPolyCurve> opLoop = FetchLoop(pPolygon, loopIndex);
        if (opLoop) {
            curveCount += opLoop->GetCurveCount();
        }
    }
    if (curveCount > INT_MAX) {
        return INT_MAX;
    }
    if (curveCount < INT_MIN) {
        return INT_MIN;
    }
    return static_cast<int>(curveCount);
}

int TamoPolygonUtil::GetCurvesCount4LoopInPolygon(OwnerPtr<IPolygon>& opPolygon, int loopIndex) {
    if (!opPolygon) {
        return -1;
    }
    if (loopIndex < 0 || loopIndex >= opPolygon->GetLoopCount()) {
        return -1;
    }
    opPolygon->Regularize(Constants::MIN_MODEL_SIZE, Constants::ANGLE_EPS);
    // Not validated again: regularising may have removed loops, and the platform answers an
    // index without a loop with an empty owner.
    const OwnerPtr<IPolyCurve> opLoop = opPolygon->GetLoop(loopIndex);
    if (!opLoop) {
        return -1;
    }
    // The count is what the loop delivers, not what it says it holds.
    CurveList curves;
    opLoop->GetCurves(curves);
    const int curveCount = static_cast<int>(curves.size());
    // Released in list order, before the list's storage and then the loop copy.
    for (OwnerPtr<ICurve2d>& opCurve : curves) {
        opCurve.Reset();
    }
    return curveCount;
}

// The visitor is taken by value, as the exported signature has it.
// NOLINTNEXTLINE(performance-unnecessary-value-param)
void TamoPolygonUtil::TraverseAllCurves(const IPolygon* pPolygon, CurveVisitor visitor) const {
    if (pPolygon == nullptr) {
        return;
    }
    const int loopCount = pPolygon->GetLoopCount();
    for (int loopIndex = 0; loopIndex < loopCount; ++loopIndex) {
        const OwnerPtr<IPolyCurve> opLoop = FetchLoop(pPolygon, loopIndex);
        if (!opLoop) {
            ReportWarning(__FILE__, __LINE__, "tamo::TamoPolygonUtil::TraverseAllCurves",
                          L"pLoop为空", kMaintainer, L"2019/09/06");
            continue;
        }
        const int curveCount = opLoop->GetCurveCount();
        for (int curveIndex = 0; curveIndex < curveCount; ++curveIndex) {
            bool goOn = false;
            {
                // The copy lives for this one visit; the visitor may be handed null.
                const OwnerPtr<ICurve2d> opCurve = opLoop->GetCurve(curveIndex);
                goOn = visitor(opCurve.Get(), loopIndex, curveIndex);
            }
            if (!goOn) {
                return;
            }
        }
    }
}

bool TamoPolygonUtil::GetLongEdgeDir(const IPolygon* pPolygon, int loopIndex,
                                     Vector2d& direction) const {
    const CurveList curves = GetLoopCurves(pPolygon, loopIndex);
    if (curves.empty()) {
        return false;
    }
    // Starts at 0.0, not at the first length: a curve must beat 0 by more than its tolerance.
    const ICurve2d* pMaxLenCurve = nullptr;
    double maxLength = 0.0;
    for (const OwnerPtr<ICurve2d>& item : curves) {
        if (!item) {
            ReportWarning(__FILE__, __LINE__, "tamo::TamoPolygonUtil::GetLongEdgeDir", L"item为空",
                          kMaintainer, L"2019/09/05");
            continue;
        }
        const double length = item->GetLength();
        if (CompareLength(length, maxLength, LengthTolerance(length)) == LengthOrder::kLonger) {
            pMaxLenCurve = item.Get();
            maxLength = length;
        }
    }
    if (pMaxLenCurve == nullptr) {
        ReportWarning(__FILE__, __LINE__, "tamo::TamoPolygonUtil::GetLongEdgeDir",
                      L"pMaxLenCurve为空", kMaintainer, L"2019/09/05");
        return false;
    }
    const Intervald range = pMaxLenCurve->GetParameterRange();
    direction = pMaxLenCurve->GetTangentAt(range.Middle());
    return true;
}

Vector2d TamoPolygonUtil::GetFirstCurvetEndTangent(const IPolygon* pPolygon) const {
    const OwnerPtr<IPolyCurve> opLoop = FetchLoop(pPolygon, 0);
    if (!opLoop) {
        return Vector2d::Zero;
    }
    if (opLoop->GetCurveCount() <= 0) {
        ReportWarning(__FILE__, __LINE__, "tamo::TamoPolygonUtil::GetFirstCurvetEndTangent",
                      L"pLoop为空", kMaintainer, L"2019/09/05");
        return Vector2d::Zero;
    }
    const OwnerPtr<ICurve2d> opCurve = opLoop->GetCurve(0);
    if (!opCurve) {
        ReportWarning(__FILE__, __LINE__, "tamo::TamoPolygonUtil::GetFirstCurvetEndTangent",
                      L"pCurve为空", kMaintainer, L"2019/09/05");
        return Vector2d::Zero;
    }
    return opCurve->GetEndTangent();
}

bool TamoPolygonUtil::MakeCurveClosed(OwnerPtr<IPolyCurve>& opLoop) {
    if (!opLoop || opLoop->GetCurveCount() <= 0) {
        ReportWarning(__FILE__, __LINE__, "tamo::TamoPolygonUtil::MakeCurveClosed",
                      L"opLoop指针为空", kLoopClosingMaintainer, L"2020-06-04");
        return false;
    }
    if (!opLoop->IsClosed()) {
        const int curveCount = opLoop->GetCurveCount();
        // n - 1; only a broken count of INT_MIN, which must not overflow, asks for -1 instead:
        // the platform answers every index below 0 with an empty owner.
        const int lastIndex = curveCount == INT_MIN ? -1 : curveCount - 1;
        // Both copies are fetched before either is looked at; they are released in reverse
        // order, the last-curve copy first.
        const OwnerPtr<ICurve2d> opFirstCurve = opLoop->GetCurve(0);
        const OwnerPtr<ICurve2d> opLastCurve = opLoop->GetCurve(lastIndex);
        if (!opFirstCurve || !opLastCurve) {
            ReportWarning(__FILE__, __LINE__, "tamo::TamoPolygonUtil::MakeCurveClosed",
                          L"第一个或最后一个曲线指针为空", kLoopClosingMaintainer, L"2020-06-04");
            return false;
        }
        const Vector2d chainStart = opFirstCurve->GetStartPoint();
        const Vector2d chainEnd = opLastCurve->GetEndPoint();
        // Carries the chain on from its last curve back to its first. Appended as created: a
        // zero-length gap still gets its segment, and the loop is not asked again.
        OwnerPtr<ILine2d> opClosingSegment = ILine2d::Create(chainEnd, chainStart);
        opLoop->AppendCurve(OwnerPtr<ICurve2d>(std::move(opClosingSegment)));
    }
    const Box3d box = opLoop->GetBox();
    const double xExtent = box.GetSize().GetX();
    const double yExtent = box.GetSize().GetY();
    // Both extents must exceed the tolerance, which also refuses a box with a NaN extent.
    const double lengthEps = Constants::LENGTH_EPS;
    if (xExtent > lengthEps && yExtent > lengthEps) {
        return true;
    }
    ReportWarning(__FILE__, __LINE__, "tamo::TamoPolygonUtil::MakeCurveClosed", L"窄边小于1mm",
                  kLoopClosingMaintainer, L"2020-06-23");
    return false;
}

}  // namespace tamo
