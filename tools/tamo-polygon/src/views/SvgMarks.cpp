#include "views/SvgMarks.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <stdexcept>

#include "TamoMaths/Elementary.h"
#include "text/Text.h"

namespace tamo::tool {

namespace {

constexpr double kArrowSize = 8.0;       // px of an orientation mark
constexpr double kLongEdgeArrow = 40.0;  // px of a long-edge arrow
constexpr double kMinSagitta = 0.0005;   // px: an arc bent less is drawn straight

constexpr const char* kAnticlockwiseColour = "#1f5fbf";
constexpr const char* kClockwiseColour = "#2a9d3f";
constexpr const char* kBoxColour = "#8a8a8a";
constexpr const char* kCentroidColour = "#000000";
constexpr const char* kLongEdgeColour = "#c2185b";
constexpr const char* kClosingColour = "#f08c00";
constexpr const char* kRefusedColour = "#d62828";
constexpr const char* kAreaColour = "#dde8f6";
constexpr const char* kZeroAreaColour = "#7a7a7a";
constexpr const char* kWarningColour = "#b00020";
constexpr const char* kRemovedColour = "#6a1b9a";

// Where a frame's words go: below it, or further below (a removed loop's, which is padded
// further out), so that the two kinds on one loop stay apart.
enum class Beside { kBelow, kFurtherBelow };

// How a kind of problem is marked: its id's ending, class, colour, dash, the frame's padding
// around the box (px) and where its words go.
struct ProblemStyle {
    const char* idSuffix;
    const char* cls;
    const char* colour;
    const char* dash;
    double pad;
    Beside beside;
};
constexpr ProblemStyle kProblem = {"-problems", "problem", kWarningColour, "", 8.0, Beside::kBelow};
constexpr ProblemStyle kRemovedProblem = {"-removed",     "removed",
                                          kRemovedColour, " stroke-dasharray=\"4 2\"",
                                          16.0,           Beside::kFurtherBelow};
constexpr double kPointRing = 4.0;  // px, the radius of the ring at a fault's point

// An edge's middle point and its direction of travel there, in the model. An arc's middle lies
// off the chord's middle by bulge * chord / 2, to the right of travel for a positive
// (anticlockwise) bulge, and runs parallel to the chord.
void EdgeMiddle(const PlanVertex& from, const PlanVertex& to, Vector2d& middle,
                Vector2d& direction) {
    const Vector2d a(from.x, from.y);
    const Vector2d chord = Vector2d(to.x, to.y) - a;
    const double length = chord.Length();
    direction = length > 0.0 ? chord * (1.0 / length) : Vector2d(1.0, 0.0);
    const Vector2d right(direction.GetY(), -direction.GetX());
    middle = a + chord * 0.5 + right * (from.bulge * length / 2.0);
}

// SVG path data of a loop. Arcs become SVG arcs. For a chord c and a bulge b = tan(sweep / 4),
// the sagitta is |b| c / 2 and the radius c (1 + b^2) / (4 |b|), without trigonometry and exact
// for the smallest bulge; the arc is the large one for |b| > 1. An arc whose sagitta is below
// half the last printed digit (0.0005 px) is drawn as its chord: the picture could not show the
// difference, and its radius may be too large for any number (the smallest bulge gives 1e323).
// The picture looks like the model, so an anticlockwise arc stays anticlockwise on screen,
// which in SVG's y-down frame is the negative sweep (flag 0).
std::string PathData(const SvgOutline& loop, const View& view) {
    std::ostringstream d;
    const std::size_t n = loop.Size();
    d << "M" << view.Point({loop.xy[0], loop.xy[1]});
    for (int edge = 0; edge < loop.EdgeCount(); ++edge) {
        const PlanVertex from = loop.Vertex(static_cast<std::size_t>(edge));
        const PlanVertex to = loop.Vertex((static_cast<std::size_t>(edge) + 1) % n);
        const double chord = maths::Elementary::Hypot(to.x - from.x, to.y - from.y) * view.scale;
        const double bulge = std::fabs(from.bulge);
        const double radius = chord * (1.0 + bulge * bulge) / (4.0 * bulge);
        if (!(bulge * chord / 2.0 >= kMinSagitta) || !std::isfinite(radius)) {
            d << " L" << view.Point({to.x, to.y});
            continue;
        }
        d << " A" << Px(radius) << "," << Px(radius) << " 0 " << (bulge > 1.0 ? 1 : 0) << ","
          << (from.bulge > 0 ? 0 : 1) << " " << view.Point({to.x, to.y});
    }
    if (loop.closed) {
        d << " Z";
    }
    return d.str();
}

// A filled triangle at (x, y) (picture coordinates) pointing along the model direction `dir`.
std::string Arrowhead(double x, double y, const Vector2d& dir, double size) {
    const double length = dir.Length();
    if (!(length > 0.0)) {
        return "";
    }
    const double ux = dir.GetX() / length;
    const double uy = -dir.GetY() / length;  // y flip
    const double nx = -uy;
    const double ny = ux;
    const double tipX = x + ux * size * 0.6;
    const double tipY = y + uy * size * 0.6;
    const double baseX = x - ux * size * 0.4;
    const double baseY = y - uy * size * 0.4;
    return Px(tipX) + "," + Px(tipY) + " " + Px(baseX + nx * size * 0.45) + "," +
           Px(baseY + ny * size * 0.45) + " " + Px(baseX - nx * size * 0.45) + "," +
           Px(baseY - ny * size * 0.45);
}

std::string LineSample(const char* colour) {
    return std::string("<line x1=\"0\" y1=\"6\" x2=\"30\" y2=\"6\" stroke=\"") + colour +
           "\" stroke-width=\"2\"/>";
}

std::string FrameSample(const ProblemStyle& style) {
    return std::string(
               "<rect x=\"2\" y=\"0\" width=\"26\" height=\"12\" fill=\"none\" "
               "stroke-width=\"2\" stroke=\"") +
           style.colour + "\"" + style.dash + "/>";
}

// The samples of the marks drawn on a loop, in the legend's order.
void AddMarkEntries(const Shown& shown, std::vector<LegendEntry>& entries) {
    if (shown.arrows) {
        entries.push_back({"direction of travel",
                           "<polygon points=\"" + Arrowhead(15, 6, {1, 0}, kArrowSize * 1.4) +
                               "\" fill=\"" + kAnticlockwiseColour + "\"/>"});
    }
    if (shown.boxes) {
        entries.push_back(
            {"bounding box", std::string("<rect x=\"2\" y=\"0\" width=\"26\" height=\"12\" "
                                         "fill=\"none\" stroke-dasharray=\"4 3\" stroke=\"") +
                                 kBoxColour + "\"/>"});
    }
    if (shown.centroids) {
        entries.push_back({"centroid", std::string("<circle cx=\"15\" cy=\"6\" r=\"4\" "
                                                   "stroke=\"#ffffff\" fill=\"") +
                                           kCentroidColour + "\"/>"});
    }
    if (shown.longEdges) {
        entries.push_back(
            {"long-edge direction",
             std::string(
                 "<line x1=\"2\" y1=\"6\" x2=\"24\" y2=\"6\" stroke-width=\"2\" stroke=\"") +
                 kLongEdgeColour + "\"/><polygon points=\"" + Arrowhead(25, 6, {1, 0}, kArrowSize) +
                 "\" fill=\"" + kLongEdgeColour + "\"/>"});
    }
    if (shown.closings) {
        entries.push_back({"closing segment",
                           std::string("<line x1=\"0\" y1=\"6\" x2=\"30\" y2=\"6\" "
                                       "stroke-width=\"3\" stroke-dasharray=\"6 3\" stroke=\"") +
                               kClosingColour + "\"/>"});
    }
}

// Whether the library refused to close the loop: marked as a problem, and its outline in red.
bool Refused(const LoopReport& loop) {
    return loop.closing && !loop.closing->accepted;
}

// How a loop is drawn: what its outline's class and colour say of it.
struct LoopStyle {
    std::string id;
    bool refused = false;
    bool zero = false;
    bool hole = false;
    const char* colour = "";
};

LoopStyle StyleOf(const LoopReport& loop, const std::string& id, bool hole) {
    LoopStyle style;
    style.id = id;
    style.refused = Refused(loop);
    style.zero = IsZeroArea(loop);
    style.hole = hole;
    style.colour = style.refused        ? kRefusedColour
                   : loop.anticlockwise ? kAnticlockwiseColour
                   : style.zero         ? kZeroAreaColour
                                        : kClockwiseColour;
    return style;
}

void WriteBox(std::ostream& svg, const View& view, const std::string& loopId, const Box2d& frame) {
    svg << "<rect class=\"box\" id=\"" << loopId << "-box\" x=\""
        << Px(view.X(frame.min.GetX()) - kBoxOffset) << "\" y=\""
        << Px(view.Y(frame.max.GetY()) - kBoxOffset) << "\" width=\""
        << Px((frame.max.GetX() - frame.min.GetX()) * view.scale + 2 * kBoxOffset) << "\" height=\""
        << Px((frame.max.GetY() - frame.min.GetY()) * view.scale + 2 * kBoxOffset)
        << "\" data-min-x=\"" << Exact(frame.min.GetX()) << "\" data-min-y=\""
        << Exact(frame.min.GetY()) << "\" data-max-x=\"" << Exact(frame.max.GetX())
        << "\" data-max-y=\"" << Exact(frame.max.GetY()) << "\" fill=\"none\" stroke=\""
        << kBoxColour << "\" stroke-width=\"1\" stroke-dasharray=\"4 3\"/>\n";
}

// A polygon of one closed loop fills that loop's own path rather than an area path of its own.
void WriteOutline(std::ostream& svg, const View& view, const LoopReport& loop,
                  const SvgOutline& outline, const LoopStyle& style, bool filled) {
    svg << "<path class=\"loop "
        << (loop.anticlockwise ? "anticlockwise"
            : style.zero       ? "clockwise zero-area"
                               : "clockwise")
        << (style.hole ? " hole" : "") << (loop.closed ? "" : " open")
        << (style.refused ? " refused" : "") << "\" id=\"" << style.id << "\" d=\""
        << PathData(outline, view) << "\" fill=\"" << (filled ? kAreaColour : "none")
        << "\" stroke=\"" << style.colour << "\" stroke-width=\"2\" stroke-linejoin=\"round\""
        << (style.hole ? " stroke-dasharray=\"6 3\"" : "") << "/>\n";
}

// One mark per edge long enough on the picture to carry it.
void WriteDirectionArrows(std::ostream& svg, const View& view, const SvgOutline& outline,
                          const char* colour) {
    const std::size_t n = outline.Size();
    for (int edge = 0; edge < outline.EdgeCount(); ++edge) {
        const PlanVertex from = outline.Vertex(static_cast<std::size_t>(edge));
        const PlanVertex to = outline.Vertex((static_cast<std::size_t>(edge) + 1) % n);
        if (maths::Elementary::Hypot(to.x - from.x, to.y - from.y) * view.scale < 3 * kArrowSize) {
            continue;
        }
        Vector2d middle;
        Vector2d direction;
        EdgeMiddle(from, to, middle, direction);
        svg << "<polygon class=\"orientation-mark\" points=\""
            << Arrowhead(view.X(middle.GetX()), view.Y(middle.GetY()), direction, kArrowSize)
            << "\" fill=\"" << colour << "\"/>\n";
    }
}

void WriteClosing(std::ostream& svg, const View& view, const std::string& loopId,
                  const Segment& segment) {
    svg << "<line class=\"closing-segment\" id=\"" << loopId << "-closing\" x1=\""
        << Px(view.X(segment.start.GetX())) << "\" y1=\"" << Px(view.Y(segment.start.GetY()))
        << "\" x2=\"" << Px(view.X(segment.end.GetX())) << "\" y2=\""
        << Px(view.Y(segment.end.GetY())) << "\" data-start-x=\"" << Exact(segment.start.GetX())
        << "\" data-start-y=\"" << Exact(segment.start.GetY()) << "\" data-end-x=\""
        << Exact(segment.end.GetX()) << "\" data-end-y=\"" << Exact(segment.end.GetY())
        << "\" stroke=\"" << kClosingColour << "\" stroke-width=\"3\" stroke-dasharray=\"6 3\"/>\n";
}

// `direction` is finite and not 0; the arrow keeps its length on the picture at any scale.
void WriteLongEdge(std::ostream& svg, const View& view, const std::string& loopId,
                   const Vector2d& anchor, const Vector2d& direction) {
    const Vector2d dir = direction * (1.0 / direction.Length());
    const double x1 = view.X(anchor.GetX());
    const double y1 = view.Y(anchor.GetY());
    const double x2 = x1 + dir.GetX() * kLongEdgeArrow;
    const double y2 = y1 - dir.GetY() * kLongEdgeArrow;
    svg << "<g class=\"long-edge\" id=\"" << loopId << "-long-edge\" data-dx=\""
        << Exact(direction.GetX()) << "\" data-dy=\"" << Exact(direction.GetY()) << "\"><line x1=\""
        << Px(x1) << "\" y1=\"" << Px(y1) << "\" x2=\"" << Px(x2) << "\" y2=\"" << Px(y2)
        << "\" stroke=\"" << kLongEdgeColour << "\" stroke-width=\"2\"/><polygon points=\""
        << Arrowhead(x2, y2, dir, kArrowSize) << "\" fill=\"" << kLongEdgeColour << "\"/></g>\n";
}

void WriteCentroid(std::ostream& svg, const View& view, const std::string& loopId,
                   const Vector2d& centroid) {
    svg << "<circle class=\"centroid\" id=\"" << loopId << "-centroid\" cx=\""
        << Px(view.X(centroid.GetX())) << "\" cy=\"" << Px(view.Y(centroid.GetY()))
        << "\" r=\"4\" data-x=\"" << Exact(centroid.GetX()) << "\" data-y=\""
        << Exact(centroid.GetY()) << "\" fill=\"" << kCentroidColour
        << "\" stroke=\"#ffffff\" stroke-width=\"1.5\"/>\n";
}

// A loop's outline and the marks on it, in the order they stack.
void WriteLoopMarks(std::ostream& svg, const View& view, const MarkSet& marks,
                    const LoopReport& loop, const SvgOutline& outline, const LoopStyle& style,
                    bool filled) {
    // Only answers with finite coordinates are marked (the data-attributes of those that are
    // drawn carry them exactly).
    const std::optional<Box2d> box = FiniteBox(loop);
    const std::optional<Vector2d> centroid =
        loop.centroid && IsFinite(*loop.centroid) ? loop.centroid : std::nullopt;
    if (box && marks.box) {
        WriteBox(svg, view, style.id, *box);
    }
    WriteOutline(svg, view, loop, outline, style, filled);
    if (marks.arrows) {
        WriteDirectionArrows(svg, view, outline, style.colour);
    }
    if (marks.closing && loop.closing && loop.closing->segment &&
        IsFinite(loop.closing->segment->start) && IsFinite(loop.closing->segment->end)) {
        WriteClosing(svg, view, style.id, *loop.closing->segment);
    }
    // The long-edge arrow starts at the centroid, or at the box's middle without one.
    const std::optional<Vector2d>& direction = loop.longEdgeDirection;
    if (marks.longEdge && direction && (centroid || box) && direction->Length() > 0.0 &&
        IsFinite(*direction) && std::isfinite(direction->Length())) {
        WriteLongEdge(svg, view, style.id, centroid ? *centroid : (box->min + box->max) * 0.5,
                      *direction);
    }
    if (marks.centroid && centroid) {
        WriteCentroid(svg, view, style.id, *centroid);
    }
}

// A frame around a loop's box and what it says.
ProblemFrame FrameAround(const View& view, const Box2d& box, const std::string& ownerId,
                         const ProblemStyle& style, const std::string& text) {
    const double pad = style.pad;
    ProblemFrame frame;
    frame.id = ownerId + style.idSuffix;
    frame.cls = style.cls;
    frame.colour = style.colour;
    frame.dash = style.dash;
    frame.x = view.X(box.min.GetX()) - pad;
    frame.y = view.Y(box.max.GetY()) - pad;
    frame.width = (box.max.GetX() - box.min.GetX()) * view.scale + 2 * pad;
    frame.height = (box.max.GetY() - box.min.GetY()) * view.scale + 2 * pad;
    frame.textX = frame.x;
    frame.textY = frame.y + frame.height + (style.beside == Beside::kBelow ? 14 : 28);
    frame.text = text;
    return frame;
}

bool Holds(const std::vector<int>& loops, int loop) {
    return std::find(loops.begin(), loops.end(), loop) != loops.end();
}

// The codes of a loop's problems (loop -1: the polygon's own warnings) and the points of its
// faults.
struct LoopProblems {
    std::vector<std::string> codes;
    std::vector<Vector2d> points;

    bool Empty() const { return codes.empty(); }
    void Take(LoopProblems& other) {
        codes.insert(codes.end(), other.codes.begin(), other.codes.end());
        points.insert(points.end(), other.points.begin(), other.points.end());
        other = LoopProblems{};
    }
};

LoopProblems ProblemsOf(const SvgPolygon& polygon, int loop) {
    LoopProblems problems;
    for (const PolygonProblem& problem : polygon.problems) {
        if (problem.loop == loop) {
            problems.codes.push_back(problem.code);
            if (problem.point && IsFinite(*problem.point)) {
                problems.points.push_back(*problem.point);
            }
        }
    }
    return problems;
}

ProblemFrame ProblemFrameAround(const View& view, const Box2d& box, const std::string& ownerId,
                                const LoopProblems& problems) {
    std::string words;
    std::string codes;
    for (const std::string& code : problems.codes) {
        words += (words.empty() ? "" : ", ") + code;
        codes += (codes.empty() ? "" : " ") + code;
    }
    ProblemFrame frame = FrameAround(view, box, ownerId, kProblem, words);
    frame.codes = codes;
    for (const Vector2d& point : problems.points) {
        frame.points.emplace_back(view.X(point.GetX()), view.Y(point.GetY()));
    }
    return frame;
}

std::string LoopId(const std::string& polygonId, const LoopReport& loop) {
    return polygonId + "-l" + std::to_string(loop.index);
}

}  // namespace

MarkSet AllMarks() {
    return MarkSet{true, true, true, true, true, true};
}

MarkSet LightMarks() {
    MarkSet marks;
    marks.closing = true;
    marks.labels = true;
    return marks;
}

MarkSet ParseMarks(const std::string& list) {
    MarkSet marks;
    std::size_t start = 0;
    while (start <= list.size()) {
        const std::size_t comma = std::min(list.find(',', start), list.size());
        const std::string name = list.substr(start, comma - start);
        if (name == "box") {
            marks.box = true;
        } else if (name == "centroid") {
            marks.centroid = true;
        } else if (name == "long-edge") {
            marks.longEdge = true;
        } else if (name == "closing") {
            marks.closing = true;
        } else if (name == "labels") {
            marks.labels = true;
        } else if (name == "arrows") {
            marks.arrows = true;
        } else if (name == "all") {
            marks = AllMarks();
        } else if (!(name.empty() && list.empty())) {
            throw std::invalid_argument("unknown mark '" + PrintableText(name) +
                                        "' (marks: box, centroid, long-edge, closing, labels, "
                                        "arrows, all)");
        }
        start = comma + 1;
    }
    return marks;
}

std::string PolygonId(std::size_t number) {
    return "p" + std::to_string(number);
}

void Shown::Add(const SvgPolygon& polygon, const MarkSet& marks) {
    for (const LoopReport& loop : polygon.report.loops) {
        const std::optional<Box2d> box = FiniteBox(loop);
        const bool zero = IsZeroArea(loop);
        anticlockwise |= loop.anticlockwise;
        clockwise |= !loop.anticlockwise && !zero;
        zeroArea |= zero;
        hole |= polygon.holes[static_cast<std::size_t>(loop.index)];
        boxes |= marks.box && box.has_value();
        centroids |= marks.centroid && loop.centroid && IsFinite(*loop.centroid);
        longEdges |= marks.longEdge && loop.longEdgeDirection.has_value() && (box || loop.centroid);
        closings |= marks.closing && loop.closing && loop.closing->segment;
        refused |= Refused(loop);
    }
    problems |= !polygon.problems.empty();
    removed |= !polygon.report.removedByRegularising.empty();
}

std::vector<LegendEntry> LegendEntries(const Shown& shown) {
    std::vector<LegendEntry> entries;
    if (shown.anticlockwise) {
        entries.push_back({"anticlockwise loop", LineSample(kAnticlockwiseColour)});
    }
    if (shown.clockwise) {
        entries.push_back({"clockwise loop", LineSample(kClockwiseColour)});
    }
    if (shown.zeroArea) {
        entries.push_back({"loop of zero area", LineSample(kZeroAreaColour)});
    }
    if (shown.hole) {
        entries.push_back({"hole (inside, runs the other way)",
                           std::string("<rect x=\"0\" y=\"0\" width=\"30\" height=\"12\" "
                                       "fill=\"") +
                               kAreaColour +
                               "\"/><rect x=\"9\" y=\"3\" width=\"12\" "
                               "height=\"6\" fill=\"#ffffff\" stroke=\"" +
                               kClockwiseColour + "\" stroke-dasharray=\"3 2\"/>"});
    }
    AddMarkEntries(shown, entries);
    if (shown.refused) {
        entries.push_back({"closing refused", LineSample(kRefusedColour)});
    }
    if (shown.problems) {
        entries.push_back({"problems, by code", FrameSample(kProblem)});
    }
    if (shown.removed) {
        entries.push_back({"removed by regularising", FrameSample(kRemovedProblem)});
    }
    return entries;
}

void WritePolygonMarks(std::ostream& svg, const View& view, const MarkSet& marks,
                       const std::string& id, const SvgPolygon& polygon,
                       const std::optional<LabelPlace>& label) {
    const PolygonReport& report = polygon.report;
    svg << "<g class=\"polygon\" id=\"" << id << "\" data-name=\"" << XmlText(report.name)
        << "\" data-source=\"" << XmlText(report.source) << "\" data-index=\"" << report.index
        << "\"";
    if (!report.layer.empty()) {
        svg << " data-layer=\"" << XmlText(report.layer) << "\"";
    }
    svg << ">\n";

    // The area: the closed loops together, so that a hole shows as a hole. A polygon of one
    // closed loop fills that loop's own path instead, which halves the picture of a plan of
    // many simple polygons.
    const bool filledLoop = polygon.outlines.size() == 1 && polygon.outlines[0].closed;
    std::string area;
    for (const SvgOutline& loop : polygon.outlines) {
        if (loop.closed && !filledLoop) {
            area += PathData(loop, view) + " ";
        }
    }
    if (!area.empty()) {
        svg << "<path class=\"area\" d=\"" << area << "\" fill=\"" << kAreaColour
            << "\" fill-rule=\"evenodd\" stroke=\"none\"/>\n";
    }

    for (const LoopReport& loop : report.loops) {
        const std::size_t index = static_cast<std::size_t>(loop.index);
        const LoopStyle style = StyleOf(loop, LoopId(id, loop), polygon.holes[index]);
        WriteLoopMarks(svg, view, marks, loop, polygon.outlines[index], style, filledLoop);
    }
    if (label) {
        WriteLabel(svg, *label, report.name);
    }
    svg << "</g>\n";
}

void ProblemFrame::AddObstacles(std::vector<PxBox>& obstacles) const {
    const double x1 = x + width;
    const double y1 = y + height;
    obstacles.push_back({x - 1, y - 1, x1 + 1, y + 1});
    obstacles.push_back({x - 1, y1 - 1, x1 + 1, y1 + 1});
    obstacles.push_back({x - 1, y - 1, x + 1, y1 + 1});
    obstacles.push_back({x1 - 1, y - 1, x1 + 1, y1 + 1});
    obstacles.push_back({textX, textY - 12, textX + TextWidth(text, 12.0), textY + 3});
}

std::vector<ProblemFrame> ProblemFrames(const View& view, const std::string& id,
                                        const SvgPolygon& polygon, const Bounds& bounds) {
    std::vector<ProblemFrame> frames;
    // The polygon's own, and those of loops that have no finite box to frame.
    LoopProblems unplaced = ProblemsOf(polygon, -1);
    for (const LoopReport& loop : polygon.report.loops) {
        const std::optional<Box2d> box = FiniteBox(loop);
        LoopProblems problems = ProblemsOf(polygon, loop.index);
        if (!box) {
            unplaced.Take(problems);
            continue;
        }
        const std::string loopId = LoopId(id, loop);
        if (!problems.Empty()) {
            frames.push_back(ProblemFrameAround(view, *box, loopId, problems));
        }
        if (Holds(polygon.report.removedByRegularising, loop.index)) {
            frames.push_back(
                FrameAround(view, *box, loopId, kRemovedProblem, "removed by regularising"));
        }
    }
    if (!unplaced.Empty() && !bounds.Empty()) {
        frames.push_back(ProblemFrameAround(
            view, Box2d{{bounds.minX, bounds.minY}, {bounds.maxX, bounds.maxY}}, id, unplaced));
    }
    return frames;
}

void WriteProblemFrames(std::ostream& svg, const std::vector<ProblemFrame>& frames) {
    for (const ProblemFrame& frame : frames) {
        svg << "<g class=\"" << frame.cls << "\" id=\"" << frame.id << "\"";
        if (!frame.codes.empty()) {
            svg << " data-codes=\"" << frame.codes << "\"";
        }
        svg << "><rect x=\"" << Px(frame.x) << "\" y=\"" << Px(frame.y) << "\" width=\""
            << Px(frame.width) << "\" height=\"" << Px(frame.height) << "\" fill=\"none\" stroke=\""
            << frame.colour << "\" stroke-width=\"2\"" << frame.dash << "/><text x=\""
            << Px(frame.textX) << "\" y=\"" << Px(frame.textY)
            << "\" font-family=\"sans-serif\" font-size=\"12\" fill=\"" << frame.colour << "\">"
            << XmlText(frame.text) << "</text>";
        for (const auto& [x, y] : frame.points) {
            svg << "<circle cx=\"" << Px(x) << "\" cy=\"" << Px(y) << "\" r=\"" << Px(kPointRing)
                << "\" fill=\"none\" stroke=\"" << frame.colour << "\" stroke-width=\"2\"/>";
        }
        svg << "</g>\n";
    }
}

}  // namespace tamo::tool
