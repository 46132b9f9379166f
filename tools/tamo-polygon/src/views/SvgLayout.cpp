#include "views/SvgLayout.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "text/Text.h"
#include "views/JsonText.h"
#include "views/NumberFormat.h"

namespace tamo::tool {

namespace {

constexpr double kMaxWidth = 960.0;  // px the drawing may take
constexpr double kMaxHeight = 720.0;
constexpr double kLabelRoom = 160.0;  // px right of the drawing, for labels that run past it
constexpr double kMinWidth = 640.0;   // px of the drawing and its label room at least

// The drawing's scale and size: a plan that is a line (the narrow strip alone, say) is scaled by
// its one real extent, an empty one is drawn at 1 px a mm.
View FitView(const Bounds& bounds, double& width, double& height) {
    View view;
    if (bounds.Empty()) {
        width = kMaxWidth;
        height = kMaxHeight / 2;
        return view;
    }
    const double w = bounds.maxX - bounds.minX;
    const double h = bounds.maxY - bounds.minY;
    const double sx = w > 0.0 ? kMaxWidth / w : std::numeric_limits<double>::infinity();
    const double sy = h > 0.0 ? kMaxHeight / h : std::numeric_limits<double>::infinity();
    view.scale = std::isfinite(std::min(sx, sy)) ? std::min(sx, sy) : 1.0;
    view.minX = bounds.minX;
    view.maxY = bounds.maxY;
    width = w * view.scale;
    height = h * view.scale;
    return view;
}

double LegendHeight(std::size_t entries) {
    const std::size_t rows = (entries + 3) / 4;  // four entries a row
    return 40.0 + 24.0 * static_cast<double>(rows) + kMargin / 2;
}

// The labels kept so far and what they keep clear of, found by a grid of 64 px cells so that
// each new one meets only its neighbours.
class LabelGrid {
public:
    // Keeps `box` unless it meets one kept before; `force` keeps it whatever it meets (an
    // obstacle).
    bool TryPlace(const PxBox& box, bool force = false) {
        const auto cell = [](double v) { return static_cast<long long>(std::floor(v / 64.0)); };
        const long long cx0 = cell(box.x0), cx1 = cell(box.x1);
        const long long cy0 = cell(box.y0), cy1 = cell(box.y1);
        if ((cx1 - cx0 + 1) * (cy1 - cy0 + 1) > 4096) {
            return false;  // a name of hundreds of characters: no room for it
        }
        for (long long x = cx0; x <= cx1 && !force; ++x) {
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
    std::vector<PxBox> m_boxes;
    std::map<std::pair<long long, long long>, std::vector<std::size_t>> m_cells;
};

}  // namespace

std::string Px(double value) {
    return FormatNumber(std::isfinite(value) ? value : 0.0, 3);
}

std::string Exact(double value) {
    return JsonNumber(value);
}

bool IsFinite(const Vector2d& p) {
    return std::isfinite(p.GetX()) && std::isfinite(p.GetY());
}

std::optional<Box2d> FiniteBox(const LoopReport& loop) {
    return loop.box && IsFinite(loop.box->min) && IsFinite(loop.box->max) ? loop.box : std::nullopt;
}

void Bounds::Add(const Vector2d& p) {
    if (!IsFinite(p)) {
        return;
    }
    minX = std::min(minX, p.GetX());
    minY = std::min(minY, p.GetY());
    maxX = std::max(maxX, p.GetX());
    maxY = std::max(maxY, p.GetY());
}

void Bounds::AddAnswers(const LoopReport& loop) {
    if (loop.box) {
        Add(loop.box->min);
        Add(loop.box->max);
    }
    if (loop.closing && loop.closing->segment) {
        Add(loop.closing->segment->start);
        Add(loop.closing->segment->end);
    }
}

Bounds FiniteBoxBounds(const PolygonReport& report) {
    Bounds bounds;
    for (const LoopReport& loop : report.loops) {
        if (const std::optional<Box2d> box = FiniteBox(loop)) {
            bounds.Add(box->min);
            bounds.Add(box->max);
        }
    }
    return bounds;
}

Frame FitFrame(const Bounds& plan, std::size_t legendEntries) {
    Frame frame;
    double drawingWidth = 0.0;
    double drawingHeight = 0.0;
    frame.view = FitView(plan, drawingWidth, drawingHeight);
    frame.width = std::max(drawingWidth + kLabelRoom, kMinWidth) + 2 * kMargin;
    frame.legendTop = drawingHeight + 2 * kMargin;
    frame.height = frame.legendTop + LegendHeight(legendEntries);
    return frame;
}

void WriteStart(std::ostream& svg, const Frame& frame) {
    svg << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << Px(frame.width) << "\" height=\""
        << Px(frame.height) << "\" viewBox=\"0 0 " << Px(frame.width) << " " << Px(frame.height)
        << "\" data-margin=\"" << Exact(kMargin) << "\" data-min-x=\"" << Exact(frame.view.minX)
        << "\" data-max-y=\"" << Exact(frame.view.maxY) << "\" data-scale=\""
        << Exact(frame.view.scale) << "\">\n";
    // Every stroke width is in the picture's px and scales with it, like the marks and the
    // words: a renderer drawing the picture larger draws it all larger, so that librsvg and a
    // browser give the same picture at any size (non-scaling strokes would hold only in
    // browsers). Areas and loops multiply with what lies under them, so that a polygon drawn
    // later (a slab read after its columns) only tints the polygons inside it rather than
    // hiding them.
    svg << "<style>.area, .loop { mix-blend-mode: multiply; }</style>\n";
    svg << "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
}

LabelPlace LabelAt(const View& view, const Bounds& polygon, double clearAbove) {
    return {view.X(polygon.minX), std::min(view.Y(polygon.maxY) - 6, clearAbove - 5)};
}

PxBox LabelRoom(const LabelPlace& place, double width) {
    return {place.x - 3, place.y - 13, place.x + width + 3, place.y + 3};
}

double TextWidth(const std::string& text, double fontSize) {
    std::size_t codePoints = 0;
    for (const char c : text) {
        codePoints += (static_cast<unsigned char>(c) & 0xC0u) != 0x80u ? 1 : 0;
    }
    return 7.5 / 13.0 * fontSize * static_cast<double>(codePoints);
}

double LabelWidth(const std::string& name) {
    return TextWidth(name, 13.0);
}

std::vector<std::optional<LabelPlace>> PlaceLabels(const View& view,
                                                   const std::vector<LabelRequest>& requests,
                                                   const std::vector<PxBox>& obstacles) {
    std::vector<std::optional<LabelPlace>> places(requests.size());
    std::vector<std::size_t> order;
    for (std::size_t p = 0; p < requests.size(); ++p) {
        if (!requests[p].bounds.Empty()) {
            order.push_back(p);
        }
    }
    const auto area = [&](std::size_t p) {
        const Bounds& b = requests[p].bounds;
        return (b.maxX - b.minX) * (b.maxY - b.minY);
    };
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return area(a) > area(b); });
    LabelGrid grid;
    for (const PxBox& obstacle : obstacles) {
        grid.TryPlace(obstacle, true);
    }
    for (const std::size_t p : order) {
        const LabelRequest& request = requests[p];
        const LabelPlace at = LabelAt(view, request.bounds, request.clearAbove);
        if (grid.TryPlace(LabelRoom(at, request.width))) {
            places[p] = at;
        }
    }
    return places;
}

void WriteLabel(std::ostream& svg, const LabelPlace& place, const std::string& name) {
    svg << "<text class=\"label\" x=\"" << Px(place.x) << "\" y=\"" << Px(place.y)
        << "\" font-family=\"sans-serif\" font-size=\"13\" fill=\"#222222\">" << XmlText(name)
        << "</text>\n";
}

void WriteLegend(std::ostream& svg, const Frame& frame, const std::vector<LegendEntry>& entries) {
    const double top = frame.legendTop;
    const double width = frame.width;
    const double height = LegendHeight(entries.size());
    svg << "<g id=\"legend\" font-family=\"sans-serif\" font-size=\"12\">\n";
    svg << "<rect x=\"" << Px(kMargin / 2) << "\" y=\"" << Px(top) << "\" width=\""
        << Px(width - kMargin) << "\" height=\"" << Px(height - kMargin / 2)
        << "\" fill=\"#ffffff\" stroke=\"#cccccc\" stroke-width=\"1\"/>\n";
    const double columnWidth = std::max(180.0, (width - 2 * kMargin) / 4);
    int i = 0;
    for (const LegendEntry& entry : entries) {
        const int column = i % 4;
        const int row = i / 4;
        const double x = kMargin + column * columnWidth;
        const double y = top + 14 + row * 24;
        svg << "<g class=\"legend-entry\" transform=\"translate(" << Px(x) << "," << Px(y) << ")\">"
            << entry.sample << "<text x=\"38\" y=\"11\">" << entry.label << "</text></g>\n";
        ++i;
    }
    const std::size_t fullRows = (entries.size() + 3) / 4;
    const double rows = static_cast<double>(fullRows);
    svg << "<text x=\"" << Px(kMargin) << "\" y=\"" << Px(top + 26 + 24 * rows)
        << "\" fill=\"#555555\">units: mm; 1000 mm = " << Px(1000 * frame.view.scale)
        << " px</text>\n";
    svg << "</g>\n";
}

}  // namespace tamo::tool
