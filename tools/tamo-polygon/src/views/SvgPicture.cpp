#include "views/SvgPicture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "BrelMathInterface/Constants.h"
#include "text/Text.h"
#include "views/NumberFormat.h"

namespace tamo::tool {

namespace {

constexpr double kMargin = 48.0;     // px around the drawing, room for labels and marks
constexpr double kMaxWidth = 960.0;  // px the drawing may take
constexpr double kMaxHeight = 720.0;
constexpr double kLabelRoom = 160.0;     // px right of the drawing, for labels that run past it
constexpr double kArrowSize = 8.0;       // px of an orientation mark
constexpr double kLongEdgeArrow = 40.0;  // px of a long-edge arrow
constexpr double kMinSagitta = 0.0005;   // px: an arc bent less is drawn straight

const char* const kAnticlockwiseColour = "#1f5fbf";
const char* const kClockwiseColour = "#2a9d3f";
const char* const kBoxColour = "#8a8a8a";
const char* const kCentroidColour = "#000000";
const char* const kLongEdgeColour = "#c2185b";
const char* const kClosingColour = "#f08c00";
const char* const kRefusedColour = "#d62828";
const char* const kAreaColour = "#dde8f6";
const char* const kZeroAreaColour = "#7a7a7a";
const char* const kWarningColour = "#b00020";
const char* const kRemovedColour = "#6a1b9a";

// Picture coordinates are finite wherever the model's are; a non-finite one (an answer the
// platform got wrong) is drawn at 0 rather than written as "inf" or "nan", which no SVG reader
// takes.
std::string Px(double value) {
    return FormatNumber(std::isfinite(value) ? value : 0.0, 3);
}

bool IsFinite(const Vector2d& p) {
    return std::isfinite(p.GetX()) && std::isfinite(p.GetY());
}

// A model value in a data-attribute: the shortest text that reads back as the same double.
std::string Exact(double value) {
    return nlohmann::json(value).dump();
}

// Model-to-picture mapping (see the class comment).
struct View {
    double minX = 0.0;
    double maxY = 0.0;
    double scale = 1.0;

    double X(double x) const { return kMargin + (x - minX) * scale; }
    double Y(double y) const { return kMargin + (maxY - y) * scale; }
    std::string Point(const Vector2d& p) const { return Px(X(p.GetX())) + "," + Px(Y(p.GetY())); }
};

struct Bounds {
    double minX = std::numeric_limits<double>::infinity();
    double minY = std::numeric_limits<double>::infinity();
    double maxX = -std::numeric_limits<double>::infinity();
    double maxY = -std::numeric_limits<double>::infinity();

    void Add(const Vector2d& p) {
        if (!IsFinite(p)) {
            return;
        }
        minX = std::min(minX, p.GetX());
        minY = std::min(minY, p.GetY());
        maxX = std::max(maxX, p.GetX());
        maxY = std::max(maxY, p.GetY());
    }
    bool Empty() const { return !(minX <= maxX && minY <= maxY); }
};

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
std::string PathData(const SvgPicture::Outline& loop, const View& view) {
    std::ostringstream d;
    const std::size_t n = loop.Size();
    d << "M" << view.Point({loop.xy[0], loop.xy[1]});
    for (int edge = 0; edge < loop.EdgeCount(); ++edge) {
        const PlanVertex from = loop.Vertex(static_cast<std::size_t>(edge));
        const PlanVertex to = loop.Vertex((static_cast<std::size_t>(edge) + 1) % n);
        const double chord = std::hypot(to.x - from.x, to.y - from.y) * view.scale;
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

// A filled triangle at `at` (picture coordinates) pointing along the model direction `dir`.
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

View FitView(const Bounds& bounds, double& width, double& height) {
    View view;
    if (bounds.Empty()) {
        width = kMaxWidth;
        height = kMaxHeight / 2;
        return view;
    }
    const double w = bounds.maxX - bounds.minX;
    const double h = bounds.maxY - bounds.minY;
    // A plan that is a line (the narrow strip alone, say) is scaled by its one real extent.
    const double sx = w > 0.0 ? kMaxWidth / w : std::numeric_limits<double>::infinity();
    const double sy = h > 0.0 ? kMaxHeight / h : std::numeric_limits<double>::infinity();
    view.scale = std::isfinite(std::min(sx, sy)) ? std::min(sx, sy) : 1.0;
    view.minX = bounds.minX;
    view.maxY = bounds.maxY;
    width = w * view.scale;
    height = h * view.scale;
    return view;
}

// What the legend shows: only what the picture holds.
struct Shown {
    bool anticlockwise = false;
    bool clockwise = false;
    bool zeroArea = false;
    bool hole = false;
    bool arrows = false;
    bool boxes = false;
    bool centroids = false;
    bool longEdges = false;
    bool closings = false;
    bool refused = false;
    bool warnings = false;
    bool removed = false;
};

// Legend cells are 30 x 12 px, their top-left at (0, 0).
std::string LineMark(const char* colour, const char* extra = "") {
    return std::string("<line x1=\"0\" y1=\"6\" x2=\"30\" y2=\"6\" stroke=\"") + colour +
           "\" stroke-width=\"2\"" + extra + "/>";
}

std::string FrameMark(const char* colour, const char* extra = "") {
    return std::string(
               "<rect x=\"2\" y=\"0\" width=\"26\" height=\"12\" fill=\"none\" "
               "stroke-width=\"2\" stroke=\"") +
           colour + "\"" + extra + "/>";
}

double LegendHeight(std::size_t entries) {
    const std::size_t rows = (entries + 3) / 4;  // four entries a row
    return 40.0 + 24.0 * static_cast<double>(rows) + kMargin / 2;
}

std::vector<std::pair<std::string, std::string>> LegendEntries(const Shown& shown) {
    std::vector<std::pair<std::string, std::string>> entries;
    if (shown.anticlockwise) {
        entries.emplace_back("anticlockwise loop", LineMark(kAnticlockwiseColour));
    }
    if (shown.clockwise) {
        entries.emplace_back("clockwise loop", LineMark(kClockwiseColour));
    }
    if (shown.zeroArea) {
        entries.emplace_back("loop of zero area", LineMark(kZeroAreaColour));
    }
    if (shown.hole) {
        entries.emplace_back("hole (inside, runs the other way)",
                             std::string("<rect x=\"0\" y=\"0\" width=\"30\" height=\"12\" "
                                         "fill=\"") +
                                 kAreaColour +
                                 "\"/><rect x=\"9\" y=\"3\" width=\"12\" "
                                 "height=\"6\" fill=\"#ffffff\" stroke=\"" +
                                 kClockwiseColour + "\" stroke-dasharray=\"3 2\"/>");
    }
    if (shown.arrows) {
        entries.emplace_back("direction of travel",
                             "<polygon points=\"" + Arrowhead(15, 6, {1, 0}, kArrowSize * 1.4) +
                                 "\" fill=\"" + kAnticlockwiseColour + "\"/>");
    }
    if (shown.boxes) {
        entries.emplace_back("bounding box",
                             std::string("<rect x=\"2\" y=\"0\" width=\"26\" height=\"12\" "
                                         "fill=\"none\" stroke-dasharray=\"4 3\" stroke=\"") +
                                 kBoxColour + "\"/>");
    }
    if (shown.centroids) {
        entries.emplace_back("centroid", std::string("<circle cx=\"15\" cy=\"6\" r=\"4\" "
                                                     "stroke=\"#ffffff\" fill=\"") +
                                             kCentroidColour + "\"/>");
    }
    if (shown.longEdges) {
        entries.emplace_back(
            "long-edge direction",
            std::string("<line x1=\"2\" y1=\"6\" x2=\"24\" y2=\"6\" stroke-width=\"2\" stroke=\"") +
                kLongEdgeColour + "\"/><polygon points=\"" + Arrowhead(25, 6, {1, 0}, kArrowSize) +
                "\" fill=\"" + kLongEdgeColour + "\"/>");
    }
    if (shown.closings) {
        entries.emplace_back("closing segment",
                             std::string("<line x1=\"0\" y1=\"6\" x2=\"30\" y2=\"6\" "
                                         "stroke-width=\"3\" stroke-dasharray=\"6 3\" stroke=\"") +
                                 kClosingColour + "\"/>");
    }
    if (shown.refused) {
        entries.emplace_back("refused: too narrow", FrameMark(kRefusedColour));
    }
    if (shown.warnings) {
        entries.emplace_back("warning from the library", FrameMark(kWarningColour));
    }
    if (shown.removed) {
        entries.emplace_back("removed by regularising",
                             FrameMark(kRemovedColour, " stroke-dasharray=\"4 2\""));
    }
    return entries;
}

void WriteLegend(std::ostream& svg, double top, double width, double scale,
                 const std::vector<std::pair<std::string, std::string>>& entries) {
    const double height = LegendHeight(entries.size());
    svg << "<g id=\"legend\" font-family=\"sans-serif\" font-size=\"12\">\n";
    svg << "<rect x=\"" << Px(kMargin / 2) << "\" y=\"" << Px(top) << "\" width=\""
        << Px(width - kMargin) << "\" height=\"" << Px(height - kMargin / 2)
        << "\" fill=\"#ffffff\" stroke=\"#cccccc\"/>\n";
    const double columnWidth = std::max(180.0, (width - 2 * kMargin) / 4);
    int i = 0;
    for (const auto& [label, mark] : entries) {
        const int column = i % 4;
        const int row = i / 4;
        const double x = kMargin + column * columnWidth;
        const double y = top + 14 + row * 24;
        svg << "<g class=\"legend-entry\" transform=\"translate(" << Px(x) << "," << Px(y) << ")\">"
            << mark << "<text x=\"38\" y=\"11\">" << label << "</text></g>\n";
        ++i;
    }
    const std::size_t fullRows = (entries.size() + 3) / 4;
    const double rows = static_cast<double>(fullRows);
    svg << "<text x=\"" << Px(kMargin) << "\" y=\"" << Px(top + 26 + 24 * rows)
        << "\" fill=\"#555555\">units: mm; 1000 mm = " << Px(1000 * scale) << " px</text>\n";
    svg << "</g>\n";
}

// A label's place in picture px, its width estimated from its code points (the font's average
// advance at 13 px), enough to keep labels apart.
struct LabelBox {
    double x0, y0, x1, y1;
    bool Overlaps(const LabelBox& o) const {
        return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1;
    }
};

double TextWidth(const std::string& text) {
    std::size_t codePoints = 0;
    for (const char c : text) {
        codePoints += (static_cast<unsigned char>(c) & 0xC0u) != 0x80u ? 1 : 0;
    }
    return 7.5 * static_cast<double>(codePoints);
}

// Labels placed so that none covers another: the largest polygons first, each kept where it
// meets no label kept before it. A grid of 64 px cells finds the neighbours.
class LabelPlaces {
public:
    bool TryPlace(const LabelBox& box) {
        const auto cell = [](double v) { return static_cast<long long>(std::floor(v / 64.0)); };
        const long long cx0 = cell(box.x0), cx1 = cell(box.x1);
        const long long cy0 = cell(box.y0), cy1 = cell(box.y1);
        if ((cx1 - cx0 + 1) * (cy1 - cy0 + 1) > 4096) {
            return false;  // a name of hundreds of characters: no room for it
        }
        for (long long x = cx0; x <= cx1; ++x) {
            for (long long y = cy0; y <= cy1; ++y) {
                const auto found = m_cells.find({x, y});
                if (found == m_cells.end()) {
                    continue;
                }
                for (const std::size_t k : found->second) {
                    if (m_boxes[k].Overlaps(box)) {
                        return false;
                    }
                }
            }
        }
        for (long long x = cx0; x <= cx1; ++x) {
            for (long long y = cy0; y <= cy1; ++y) {
                m_cells[{x, y}].push_back(m_boxes.size());
            }
        }
        m_boxes.push_back(box);
        return true;
    }

private:
    std::vector<LabelBox> m_boxes;
    std::map<std::pair<long long, long long>, std::vector<std::size_t>> m_cells;
};

// A ray cast from (x, y) to the east against the loop's chords: whether the point is inside.
// Arcs count as their chords, which is as near as the legend needs.
bool Inside(const SvgPicture::Outline& loop, double x, double y) {
    bool inside = false;
    const std::size_t n = loop.Size();
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
        const double xi = loop.xy[2 * i], yi = loop.xy[2 * i + 1];
        const double xj = loop.xy[2 * j], yj = loop.xy[2 * j + 1];
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) {
            inside = !inside;
        }
    }
    return inside;
}

std::optional<Box2d> FiniteBox(const LoopReport& loop) {
    return loop.box && IsFinite(loop.box->min) && IsFinite(loop.box->max) ? loop.box : std::nullopt;
}

// Where a problem's words go beside its frame: below it, to its right, or further below, so
// that the three kinds on one loop stay apart.
enum class Beside { kBelow, kRight, kFurtherBelow };

// A frame around a loop's box, padded so that a loop too thin to see is found, and what it says.
void WriteProblem(std::ostream& svg, const View& view, const Box2d& box, const std::string& id,
                  const char* cls, const char* colour, const char* dash, const std::string& text,
                  double pad, Beside beside) {
    const double x = view.X(box.min.GetX()) - pad;
    const double y = view.Y(box.max.GetY()) - pad;
    const double w = (box.max.GetX() - box.min.GetX()) * view.scale + 2 * pad;
    const double h = (box.max.GetY() - box.min.GetY()) * view.scale + 2 * pad;
    const double textX = beside == Beside::kRight ? x + w + 4 : x;
    const double textY =
        beside == Beside::kRight ? y + 12 : y + h + (beside == Beside::kBelow ? 14 : 28);
    svg << "<g class=\"problem " << cls << "\" id=\"" << id << "\"><rect x=\"" << Px(x) << "\" y=\""
        << Px(y) << "\" width=\"" << Px(w) << "\" height=\"" << Px(h)
        << "\" fill=\"none\" stroke=\"" << colour << "\" stroke-width=\"2\"" << dash
        << "/><text x=\"" << Px(textX) << "\" y=\"" << Px(textY)
        << "\" font-family=\"sans-serif\" font-size=\"12\" fill=\"" << colour << "\">"
        << XmlText(text) << "</text></g>\n";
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

SvgPicture::SvgPicture(std::optional<MarkSet> marks) : m_marks(marks) {}

void SvgPicture::Add(const PlanPolygon& polygon, const PolygonReport& report) {
    Item item;
    item.outlines.reserve(polygon.loops.size());
    for (const PlanLoop& loop : polygon.loops) {
        Outline outline;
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
    for (const WarningRecord& warning : report.warnings) {
        if (std::find(item.warned.begin(), item.warned.end(), warning.loop) == item.warned.end()) {
            item.warned.push_back(warning.loop);
        }
    }
    item.report.warnings.clear();
    item.report.warnings.shrink_to_fit();
    item.holes = Holes(item);
    m_loops += item.outlines.size();
    m_items.push_back(std::move(item));
}

std::vector<bool> SvgPicture::Holes(const Item& item) {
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
        const bool zero = !loop.anticlockwise && !loop.reversedAnticlockwise;
        if (zero || !FiniteBox(loop) || item.outlines[i].Size() == 0) {
            continue;
        }
        const double x = item.outlines[i].xy[0];
        const double y = item.outlines[i].xy[1];
        for (std::size_t k = 0; k < kept && !holes[i]; ++k) {
            const std::size_t j = order[k];
            const LoopReport& other = loops[j];
            const bool otherZero = !other.anticlockwise && !other.reversedAnticlockwise;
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

std::string SvgPicture::Render() const {
    std::ostringstream svg;
    Render(svg);
    return svg.str();
}

void SvgPicture::Render(std::ostream& svg) const {
    const MarkSet marks = m_marks                         ? *m_marks
                          : m_loops <= kAllMarksUpToLoops ? AllMarks()
                                                          : LightMarks();
    Bounds bounds;
    for (const Item& item : m_items) {
        for (const LoopReport& loop : item.report.loops) {
            if (loop.box) {
                bounds.Add(loop.box->min);
                bounds.Add(loop.box->max);
            }
            if (loop.closing && loop.closing->segment) {
                bounds.Add(loop.closing->segment->start);
                bounds.Add(loop.closing->segment->end);
            }
        }
    }
    double drawingWidth = 0.0;
    double drawingHeight = 0.0;
    const View view = FitView(bounds, drawingWidth, drawingHeight);
    const double width = std::max(drawingWidth + kLabelRoom, 640.0) + 2 * kMargin;

    // What is drawn, for the legend, and where the labels go, before anything is written.
    Shown shown;
    std::vector<Bounds> polygonBounds(m_items.size());
    for (std::size_t p = 0; p < m_items.size(); ++p) {
        const Item& item = m_items[p];
        for (const LoopReport& loop : item.report.loops) {
            const std::optional<Box2d> box = FiniteBox(loop);
            if (box) {
                polygonBounds[p].Add(box->min);
                polygonBounds[p].Add(box->max);
            }
            const bool zero = !loop.anticlockwise && !loop.reversedAnticlockwise;
            shown.anticlockwise |= loop.anticlockwise;
            shown.clockwise |= !loop.anticlockwise && !zero;
            shown.zeroArea |= zero;
            shown.hole |= item.holes[static_cast<std::size_t>(loop.index)];
            shown.boxes |= marks.box && box.has_value();
            shown.centroids |= marks.centroid && loop.centroid && IsFinite(*loop.centroid);
            shown.longEdges |=
                marks.longEdge && loop.longEdgeDirection.has_value() && (box || loop.centroid);
            shown.closings |= marks.closing && loop.closing && loop.closing->segment;
            shown.refused |= loop.closing && !loop.closing->accepted && box;
        }
        shown.warnings |= !item.warned.empty();
        shown.removed |= !item.report.removedByRegularising.empty();
    }
    std::vector<bool> labelled(m_items.size(), false);
    if (marks.labels) {
        std::vector<std::size_t> order;
        for (std::size_t p = 0; p < m_items.size(); ++p) {
            if (!polygonBounds[p].Empty()) {
                order.push_back(p);
            }
        }
        const auto area = [&](std::size_t p) {
            const Bounds& b = polygonBounds[p];
            return (b.maxX - b.minX) * (b.maxY - b.minY);
        };
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return area(a) > area(b); });
        LabelPlaces places;
        for (const std::size_t p : order) {
            const double x = view.X(polygonBounds[p].minX);
            const double y = view.Y(polygonBounds[p].maxY) - 6;
            labelled[p] =
                places.TryPlace({x - 3, y - 13, x + TextWidth(m_items[p].report.name) + 3, y + 3});
        }
    }

    // The arrows are known only while the loops are drawn; the legend says they may be there.
    shown.arrows = marks.arrows;
    const auto entries = LegendEntries(shown);
    const double legendTop = drawingHeight + 2 * kMargin;
    const double height = legendTop + LegendHeight(entries.size());

    svg << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << Px(width) << "\" height=\""
        << Px(height) << "\" viewBox=\"0 0 " << Px(width) << " " << Px(height)
        << "\" data-margin=\"" << Exact(kMargin) << "\" data-min-x=\"" << Exact(view.minX)
        << "\" data-max-y=\"" << Exact(view.maxY) << "\" data-scale=\"" << Exact(view.scale)
        << "\">\n";
    // Lines keep their width on screen at any zoom of a viewer. Areas and loops multiply with
    // what lies under them, so that a polygon drawn later (a slab read after its columns) only
    // tints the polygons inside it rather than hiding them.
    svg << "<style>path, line, rect, polygon, circle { vector-effect: non-scaling-stroke; }"
           " .area, .loop { mix-blend-mode: multiply; }</style>\n";
    svg << "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";

    for (std::size_t p = 0; p < m_items.size(); ++p) {
        const Item& item = m_items[p];
        const PolygonReport& report = item.report;
        const std::string id = "p" + std::to_string(p);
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
        const bool filledLoop = item.outlines.size() == 1 && item.outlines[0].closed;
        std::string area;
        for (const Outline& loop : item.outlines) {
            if (loop.closed && !filledLoop) {
                area += PathData(loop, view) + " ";
            }
        }
        if (!area.empty()) {
            svg << "<path class=\"area\" d=\"" << area << "\" fill=\"" << kAreaColour
                << "\" fill-rule=\"evenodd\" stroke=\"none\"/>\n";
        }

        for (const LoopReport& loop : report.loops) {
            const Outline& planLoop = item.outlines[static_cast<std::size_t>(loop.index)];
            const std::string loopId = id + "-l" + std::to_string(loop.index);
            const bool refused = loop.closing && !loop.closing->accepted;
            const bool zero = !loop.anticlockwise && !loop.reversedAnticlockwise;
            const bool hole = item.holes[static_cast<std::size_t>(loop.index)];
            const char* colour = refused              ? kRefusedColour
                                 : loop.anticlockwise ? kAnticlockwiseColour
                                 : zero               ? kZeroAreaColour
                                                      : kClockwiseColour;
            // Only answers with finite coordinates are marked (the data-attributes of those
            // that are drawn carry them exactly).
            const std::optional<Box2d> box = FiniteBox(loop);
            const std::optional<Vector2d> centroid =
                loop.centroid && IsFinite(*loop.centroid) ? loop.centroid : std::nullopt;
            if (box && marks.box) {
                const Box2d& frame = *box;
                svg << "<rect class=\"box\" id=\"" << loopId << "-box\" x=\""
                    << Px(view.X(frame.min.GetX())) << "\" y=\"" << Px(view.Y(frame.max.GetY()))
                    << "\" width=\"" << Px((frame.max.GetX() - frame.min.GetX()) * view.scale)
                    << "\" height=\"" << Px((frame.max.GetY() - frame.min.GetY()) * view.scale)
                    << "\" data-min-x=\"" << Exact(frame.min.GetX()) << "\" data-min-y=\""
                    << Exact(frame.min.GetY()) << "\" data-max-x=\"" << Exact(frame.max.GetX())
                    << "\" data-max-y=\"" << Exact(frame.max.GetY()) << "\" fill=\"none\" stroke=\""
                    << kBoxColour << "\" stroke-dasharray=\"4 3\"/>\n";
            }
            svg << "<path class=\"loop "
                << (loop.anticlockwise ? "anticlockwise"
                    : zero             ? "clockwise zero-area"
                                       : "clockwise")
                << (hole ? " hole" : "") << (loop.closed ? "" : " open")
                << (refused ? " refused" : "") << "\" id=\"" << loopId << "\" d=\""
                << PathData(planLoop, view) << "\" fill=\"" << (filledLoop ? kAreaColour : "none")
                << "\" stroke=\"" << colour << "\" stroke-width=\"2\" stroke-linejoin=\"round\""
                << (hole ? " stroke-dasharray=\"6 3\"" : "") << "/>\n";

            // One mark per edge long enough on the picture to carry it.
            const std::size_t n = planLoop.Size();
            for (int edge = 0; marks.arrows && edge < planLoop.EdgeCount(); ++edge) {
                const PlanVertex from = planLoop.Vertex(static_cast<std::size_t>(edge));
                const PlanVertex to = planLoop.Vertex((static_cast<std::size_t>(edge) + 1) % n);
                if (std::hypot(to.x - from.x, to.y - from.y) * view.scale < 3 * kArrowSize) {
                    continue;
                }
                Vector2d middle;
                Vector2d direction;
                EdgeMiddle(from, to, middle, direction);
                svg << "<polygon class=\"orientation-mark\" points=\""
                    << Arrowhead(view.X(middle.GetX()), view.Y(middle.GetY()), direction,
                                 kArrowSize)
                    << "\" fill=\"" << colour << "\"/>\n";
            }

            if (marks.closing && loop.closing && loop.closing->segment &&
                IsFinite(loop.closing->segment->start) && IsFinite(loop.closing->segment->end)) {
                const Segment& segment = *loop.closing->segment;
                svg << "<line class=\"closing-segment\" id=\"" << loopId << "-closing\" x1=\""
                    << Px(view.X(segment.start.GetX())) << "\" y1=\""
                    << Px(view.Y(segment.start.GetY())) << "\" x2=\""
                    << Px(view.X(segment.end.GetX())) << "\" y2=\""
                    << Px(view.Y(segment.end.GetY())) << "\" data-start-x=\""
                    << Exact(segment.start.GetX()) << "\" data-start-y=\""
                    << Exact(segment.start.GetY()) << "\" data-end-x=\""
                    << Exact(segment.end.GetX()) << "\" data-end-y=\"" << Exact(segment.end.GetY())
                    << "\" stroke=\"" << kClosingColour
                    << "\" stroke-width=\"3\" stroke-dasharray=\"6 3\"/>\n";
            }

            // The long-edge arrow starts at the centroid, or at the box's middle without one.
            Vector2d anchor;
            if (centroid) {
                anchor = *centroid;
            } else if (box) {
                anchor = (box->min + box->max) * 0.5;
            }
            if (marks.longEdge && loop.longEdgeDirection && (centroid || box) &&
                loop.longEdgeDirection->Length() > 0.0 && IsFinite(*loop.longEdgeDirection) &&
                std::isfinite(loop.longEdgeDirection->Length())) {
                const Vector2d dir =
                    *loop.longEdgeDirection * (1.0 / loop.longEdgeDirection->Length());
                const double x1 = view.X(anchor.GetX());
                const double y1 = view.Y(anchor.GetY());
                const double x2 = x1 + dir.GetX() * kLongEdgeArrow;
                const double y2 = y1 - dir.GetY() * kLongEdgeArrow;
                svg << "<g class=\"long-edge\" id=\"" << loopId << "-long-edge\" data-dx=\""
                    << Exact(loop.longEdgeDirection->GetX()) << "\" data-dy=\""
                    << Exact(loop.longEdgeDirection->GetY()) << "\"><line x1=\"" << Px(x1)
                    << "\" y1=\"" << Px(y1) << "\" x2=\"" << Px(x2) << "\" y2=\"" << Px(y2)
                    << "\" stroke=\"" << kLongEdgeColour
                    << "\" stroke-width=\"2\"/><polygon points=\""
                    << Arrowhead(x2, y2, dir, kArrowSize) << "\" fill=\"" << kLongEdgeColour
                    << "\"/></g>\n";
            }
            if (marks.centroid && centroid) {
                svg << "<circle class=\"centroid\" id=\"" << loopId << "-centroid\" cx=\""
                    << Px(view.X(centroid->GetX())) << "\" cy=\"" << Px(view.Y(centroid->GetY()))
                    << "\" r=\"4\" data-x=\"" << Exact(centroid->GetX()) << "\" data-y=\""
                    << Exact(centroid->GetY()) << "\" fill=\"" << kCentroidColour
                    << "\" stroke=\"#ffffff\" stroke-width=\"1.5\"/>\n";
            }
        }
        if (labelled[p]) {
            svg << "<text class=\"label\" x=\"" << Px(view.X(polygonBounds[p].minX)) << "\" y=\""
                << Px(view.Y(polygonBounds[p].maxY) - 6)
                << "\" font-family=\"sans-serif\" font-size=\"13\" fill=\"#222222\">"
                << XmlText(report.name) << "</text>\n";
        }
        svg << "</g>\n";
    }

    // Problems last, so that nothing covers them, and whatever marks were asked for: each a
    // frame around the loop (or polygon) at fault and what is wrong with it.
    svg << "<g id=\"problems\">\n";
    for (std::size_t p = 0; p < m_items.size(); ++p) {
        const Item& item = m_items[p];
        const std::string id = "p" + std::to_string(p);
        for (const LoopReport& loop : item.report.loops) {
            const std::optional<Box2d> box = FiniteBox(loop);
            if (!box) {
                continue;
            }
            const std::string loopId = id + "-l" + std::to_string(loop.index);
            if (loop.closing && !loop.closing->accepted) {
                WriteProblem(
                    svg, view, *box, loopId + "-narrow", "narrow-mark", kRefusedColour, "",
                    "too narrow (not over " + FormatNumber(brel::Constants::LENGTH_EPS) + " mm)",
                    8.0, Beside::kBelow);
            }
            if (std::find(item.warned.begin(), item.warned.end(), loop.index) !=
                item.warned.end()) {
                WriteProblem(svg, view, *box, loopId + "-warning", "warning", kWarningColour, "",
                             "warning", 12.0, Beside::kRight);
            }
            const std::vector<int>& removed = item.report.removedByRegularising;
            if (std::find(removed.begin(), removed.end(), loop.index) != removed.end()) {
                WriteProblem(svg, view, *box, loopId + "-removed", "removed", kRemovedColour,
                             " stroke-dasharray=\"4 2\"", "removed by regularising", 16.0,
                             Beside::kFurtherBelow);
            }
        }
        if (std::find(item.warned.begin(), item.warned.end(), -1) != item.warned.end() &&
            !polygonBounds[p].Empty()) {
            const Bounds& b = polygonBounds[p];
            WriteProblem(svg, view, Box2d{{b.minX, b.minY}, {b.maxX, b.maxY}}, id + "-warning",
                         "warning", kWarningColour, "", "warning", 12.0, Beside::kRight);
        }
    }
    svg << "</g>\n";
    WriteLegend(svg, legendTop, width, view.scale, entries);
    svg << "</svg>\n";
}

}  // namespace tamo::tool
