#include "views/SvgPicture.h"

#include <algorithm>
#include <sstream>

#include "loops/LoopGeometry.h"

namespace tamo::tool {

namespace {

// Whether (x, y) is inside the loop, its arcs counted as their chords, which is as near as the
// legend needs. The vertices go to the test last one first: each edge's crossing is then taken
// from the end this picture has always taken it from, so that a point on an edge (a hole
// touching its outline) keeps its answer to the last bit.
bool Inside(const SvgOutline& loop, double x, double y) {
    const std::size_t n = loop.Size();
    const auto fromLast = [&loop, n](std::size_t i) {
        const std::size_t k = n - 1 - i;
        return PlanVertex{loop.xy[2 * k], loop.xy[2 * k + 1], 0.0};
    };
    return ContainsPoint(n, fromLast, x, y, ArcEdges::kAsChords);
}

}  // namespace

SvgPicture::SvgPicture(std::optional<MarkSet> marks) : m_marks(marks) {}

void SvgPicture::Add(const PlanPolygon& polygon, const PolygonReport& report) {
    SvgPolygon item;
    item.outlines.reserve(polygon.loops.size());
    for (const PlanLoop& loop : polygon.loops) {
        SvgOutline outline;
        outline.closed = loop.closed;
        outline.xy.reserve(2 * loop.vertices.size());
        const bool arcs = std::any_of(loop.vertices.begin(), loop.vertices.end(),
                                      [](const PlanVertex& v) { return v.bulge != 0.0; });
        for (const PlanVertex& vertex : loop.vertices) {
            outline.xy.push_back(vertex.x);
            outline.xy.push_back(vertex.y);
            if (arcs) {
                outline.bulges.push_back(vertex.bulge);
            }
        }
        item.outlines.push_back(std::move(outline));
    }
    item.report = report;
    item.problems = ProblemsOf(report);
    item.report.warnings.clear();
    item.report.warnings.shrink_to_fit();
    item.holes = Holes(item);
    m_loops += item.outlines.size();
    m_items.push_back(std::move(item));
}

std::vector<bool> SvgPicture::Holes(const SvgPolygon& item) {
    const std::vector<LoopReport>& loops = item.report.loops;
    std::vector<bool> holes(loops.size(), false);
    // The candidates to hold a loop: the loops with the largest boxes, which in a polygon of many
    // holes are its outlines.
    constexpr std::size_t kCandidates = 16;
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < loops.size(); ++i) {
        if (FiniteBox(loops[i]) && item.outlines[i].closed && item.outlines[i].Size() >= 3) {
            order.push_back(i);
        }
    }
    const auto area = [&](std::size_t i) {
        const Box2d& b = *loops[i].box;
        return (b.max.GetX() - b.min.GetX()) * (b.max.GetY() - b.min.GetY());
    };
    const std::size_t kept = std::min(order.size(), kCandidates);
    std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(kept), order.end(),
                      [&](std::size_t a, std::size_t b) { return area(a) > area(b); });
    for (std::size_t i = 0; i < loops.size(); ++i) {
        const LoopReport& loop = loops[i];
        const bool zero = IsZeroArea(loop);
        if (zero || !FiniteBox(loop) || item.outlines[i].Size() == 0) {
            continue;
        }
        const double x = item.outlines[i].xy[0];
        const double y = item.outlines[i].xy[1];
        for (std::size_t k = 0; k < kept && !holes[i]; ++k) {
            const std::size_t j = order[k];
            const LoopReport& other = loops[j];
            const bool otherZero = IsZeroArea(other);
            const Box2d& b = *other.box;
            if (j == i || otherZero || other.anticlockwise == loop.anticlockwise ||
                !(b.min.GetX() <= loop.box->min.GetX() && b.min.GetY() <= loop.box->min.GetY() &&
                  b.max.GetX() >= loop.box->max.GetX() && b.max.GetY() >= loop.box->max.GetY())) {
                continue;
            }
            holes[i] = Inside(item.outlines[j], x, y);
        }
    }
    return holes;
}

std::vector<LabelRequest> SvgPicture::LabelRequests(
    const std::vector<Bounds>& polygonBounds,
    const std::vector<std::vector<ProblemFrame>>& problems) const {
    std::vector<LabelRequest> requests;
    requests.reserve(m_items.size());
    for (std::size_t p = 0; p < m_items.size(); ++p) {
        LabelRequest request;
        request.bounds = polygonBounds[p];
        request.width = LabelWidth(m_items[p].report.name);
        for (const ProblemFrame& problem : problems[p]) {
            request.clearAbove = std::min(request.clearAbove, problem.y - 1);
        }
        requests.push_back(request);
    }
    return requests;
}

std::vector<PxBox> SvgPicture::Obstacles(const std::vector<std::vector<ProblemFrame>>& problems) {
    std::vector<PxBox> obstacles;
    for (const std::vector<ProblemFrame>& frames : problems) {
        for (const ProblemFrame& problem : frames) {
            problem.AddObstacles(obstacles);
        }
    }
    return obstacles;
}

std::string SvgPicture::Render() const {
    std::ostringstream svg;
    Render(svg);
    return svg.str();
}

void SvgPicture::Render(std::ostream& svg) const {
    const MarkSet marks = m_marks                         ? *m_marks
                          : m_loops <= kAllMarksUpToLoops ? AllMarks()
                                                          : LightMarks();
    // What is drawn, for the legend, and where the labels go, before anything is written.
    Bounds plan;
    Shown shown;
    std::vector<Bounds> polygonBounds;
    polygonBounds.reserve(m_items.size());
    for (const SvgPolygon& item : m_items) {
        for (const LoopReport& loop : item.report.loops) {
            plan.AddAnswers(loop);
        }
        shown.Add(item, marks);
        polygonBounds.push_back(FiniteBoxBounds(item.report));
    }
    // The arrows are known only while the loops are drawn; the legend says they may be there.
    shown.arrows = marks.arrows;
    const std::vector<LegendEntry> entries = LegendEntries(shown);
    const Frame frame = FitFrame(plan, entries.size());
    // The problem frames first: the labels keep clear of them, their own above them.
    std::vector<std::vector<ProblemFrame>> problems;
    problems.reserve(m_items.size());
    for (std::size_t p = 0; p < m_items.size(); ++p) {
        problems.push_back(ProblemFrames(frame.view, PolygonId(p), m_items[p], polygonBounds[p]));
    }
    std::vector<std::optional<LabelPlace>> labels(m_items.size());
    if (marks.labels) {
        labels =
            PlaceLabels(frame.view, LabelRequests(polygonBounds, problems), Obstacles(problems));
    }

    WriteStart(svg, frame);
    for (std::size_t p = 0; p < m_items.size(); ++p) {
        WritePolygonMarks(svg, frame.view, marks, PolygonId(p), m_items[p], labels[p]);
    }
    // Problems last, so that nothing covers them, and whatever marks were asked for.
    svg << "<g id=\"problems\">\n";
    for (const std::vector<ProblemFrame>& frames : problems) {
        WriteProblemFrames(svg, frames);
    }
    svg << "</g>\n";
    WriteLegend(svg, frame, entries);
    svg << "</svg>\n";
}

}  // namespace tamo::tool
