#include "ReportWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "BrelMathInterface/Constants.h"

namespace tamo::tool {

using nlohmann::ordered_json;

std::string FormatNumber(double value, int decimals) {
    if (std::isnan(value)) {
        return "nan";
    }
    if (std::isinf(value)) {
        return value > 0 ? "inf" : "-inf";
    }
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    std::string text = buffer;
    if (text.find('.') != std::string::npos) {
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.') {
            text.pop_back();
        }
    }
    return text == "-0" ? "0" : text;
}

std::string FormatPoint(const Vector2d& point, int decimals) {
    return "(" + FormatNumber(point.GetX(), decimals) + ", " +
           FormatNumber(point.GetY(), decimals) + ")";
}

namespace {

// Directions are unit vectors, so they get more decimals than coordinates in millimetres.
constexpr int kDirectionDecimals = 4;

ordered_json PointJson(const Vector2d& point) {
    return ordered_json::array({point.GetX(), point.GetY()});
}

template <class T, class F>
ordered_json OptionalToJson(const std::optional<T>& value, F convert) {
    return value ? convert(*value) : ordered_json(nullptr);
}

ordered_json LoopJson(const LoopReport& loop) {
    ordered_json record;
    record["index"] = loop.index;
    record["closed"] = loop.closed;
    record["vertexCount"] = loop.vertexCount;
    record["curveCount"] = loop.curveCount;
    record["regularisedCurveCount"] = loop.regularisedCurveCount;
    record["box"] = OptionalToJson(loop.box, [](const Box2d& box) {
        return ordered_json{{"min", PointJson(box.min)}, {"max", PointJson(box.max)}};
    });
    record["anticlockwise"] = loop.anticlockwise;
    record["rectangle"] = loop.rectangle;
    record["centroid"] = OptionalToJson(loop.centroid, PointJson);
    record["longEdgeDirection"] = OptionalToJson(loop.longEdgeDirection, PointJson);
    record["closing"] = OptionalToJson(loop.closing, [](const ClosingReport& closing) {
        ordered_json result;
        result["accepted"] = closing.accepted;
        result["segment"] = OptionalToJson(closing.segment, [](const Segment& segment) {
            return ordered_json{{"start", PointJson(segment.start)},
                                {"end", PointJson(segment.end)}};
        });
        result["curveCount"] = closing.curveCountAfter;
        return result;
    });
    return record;
}

// ---- the table --------------------------------------------------------------------------------

// Columns as wide as their widest cell. Cells are ASCII apart from names, which stay out of the
// table, so a cell's width is its length.
class Table {
public:
    explicit Table(std::vector<std::string> header) : m_rows{std::move(header)} {}
    void AddRow(std::vector<std::string> row) { m_rows.push_back(std::move(row)); }

    void Print(std::ostream& out, const std::string& indent) const {
        std::vector<std::size_t> widths(m_rows.front().size(), 0);
        for (const auto& row : m_rows) {
            for (std::size_t i = 0; i < row.size(); ++i) {
                widths[i] = std::max(widths[i], row[i].size());
            }
        }
        for (const auto& row : m_rows) {
            std::string line = indent;
            for (std::size_t i = 0; i < row.size(); ++i) {
                line += row[i];
                if (i + 1 < row.size()) {
                    line += std::string(widths[i] - row[i].size() + 2, ' ');
                }
            }
            out << line << '\n';
        }
    }

private:
    std::vector<std::vector<std::string>> m_rows;
};

// The notes of a report, which come at its end: the first kKept as they are, then only their
// number, so that an input of many skipped geometries costs no memory per note (each one is on
// stderr as it comes).
class Notes {
public:
    static constexpr std::size_t kKept = 1000;

    void Add(const std::string& note) {
        if (m_kept.size() < kKept) {
            m_kept.push_back(note);
        } else {
            ++m_leftOut;
        }
    }

    std::vector<std::string> All() const {
        std::vector<std::string> all = m_kept;
        if (m_leftOut > 0) {
            all.push_back(std::to_string(m_leftOut) +
                          (m_leftOut == 1 ? " more note" : " more notes") +
                          " left out of the report (each one is on stderr)");
        }
        return all;
    }

private:
    std::vector<std::string> m_kept;
    std::size_t m_leftOut = 0;
};

const char* YesNo(bool value) {
    return value ? "yes" : "no";
}

class TextWriter : public ReportWriter {
public:
    explicit TextWriter(std::ostream& out) : m_out(out) {}

    void Add(const PolygonReport& report) override {
        ++m_polygons;
        m_loops += report.loopCount;
        m_warnings += report.warnings.size();
        m_out << "polygon " << report.index << " " << QuotedName(report.name) << " in "
              << PrintableText(report.source) << '\n';
        m_out << "  " << report.loopCount << (report.loopCount == 1 ? " loop, " : " loops, ")
              << report.curveCount << " curves (GetAllCurves " << report.allCurvesCount
              << ", TraverseAllCurves " << report.traversedCurveCount << "), rectangle "
              << YesNo(report.rectangle) << ", first curve's end tangent "
              << FormatPoint(report.firstCurveEndTangent, kDirectionDecimals) << '\n';

        Table table({"loop", "input", "curves", "regularised", "orientation", "rectangle",
                     "box min", "box max", "centroid", "long edge"});
        for (const LoopReport& loop : report.loops) {
            table.AddRow(
                {std::to_string(loop.index), loop.closed ? "closed" : "open",
                 std::to_string(loop.curveCount), std::to_string(loop.regularisedCurveCount),
                 loop.anticlockwise ? "anticlockwise" : "clockwise", YesNo(loop.rectangle),
                 loop.box ? FormatPoint(loop.box->min) : "-",
                 loop.box ? FormatPoint(loop.box->max) : "-",
                 loop.centroid ? FormatPoint(*loop.centroid) : "-",
                 loop.longEdgeDirection ? FormatPoint(*loop.longEdgeDirection, kDirectionDecimals)
                                        : "-"});
        }
        table.Print(m_out, "  ");
        if (const std::string note = IndexShiftNote(report); !note.empty()) {
            m_out << "  " << note << '\n';
        }

        for (const LoopReport& loop : report.loops) {
            if (!loop.closing) {
                continue;
            }
            const ClosingReport& closing = *loop.closing;
            m_out << "  loop " << loop.index << " closed on a copy: ";
            if (closing.segment) {
                m_out << "segment " << FormatPoint(closing.segment->start) << " -> "
                      << FormatPoint(closing.segment->end);
            } else {
                m_out << "ends already meet, no segment";
            }
            m_out << ", " << closing.curveCountAfter << " curves, ";
            if (closing.accepted) {
                m_out << "accepted\n";
            } else {
                m_out << "refused: box not over " << FormatNumber(brel::Constants::LENGTH_EPS)
                      << " mm both ways\n";
            }
        }
        if (!report.warnings.empty()) {
            m_out << "  " << report.warnings.size()
                  << (report.warnings.size() == 1 ? " warning" : " warnings")
                  << " from the library, on stderr\n";
        }
        m_out << '\n';
    }

    void AddNote(const std::string& note) override { m_notes.Add(note); }

    void Finish() override {
        for (const std::string& note : m_notes.All()) {
            m_out << "note: " << PrintableText(note) << '\n';
        }
        m_out << m_polygons << (m_polygons == 1 ? " polygon, " : " polygons, ") << m_loops
              << (m_loops == 1 ? " loop, " : " loops, ") << m_warnings
              << (m_warnings == 1 ? " warning" : " warnings") << " (units: mm)\n";
    }

private:
    std::ostream& m_out;
    Notes m_notes;
    std::size_t m_polygons = 0;
    long long m_loops = 0;
    std::size_t m_warnings = 0;
};

// ---- JSON -------------------------------------------------------------------------------------

// Indented JSON, except that an array of plain values (a point, say) stays on one line, so that
// a record reads like the table. `indent` is that of the line the value starts on.
void WritePretty(std::ostream& out, const ordered_json& value, const std::string& indent) {
    const auto dump = [](const ordered_json& v) {
        return v.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
    };
    const bool plainArray =
        value.is_array() && std::none_of(value.begin(), value.end(),
                                         [](const ordered_json& v) { return v.is_structured(); });
    if (!value.is_structured() || value.empty()) {
        out << dump(value);
    } else if (plainArray) {
        out << "[";
        for (std::size_t i = 0; i < value.size(); ++i) {
            out << (i == 0 ? "" : ", ") << dump(value[i]);
        }
        out << "]";
    } else {
        const std::string inner = indent + "  ";
        out << (value.is_object() ? "{" : "[");
        bool first = true;
        for (auto item = value.begin(); item != value.end(); ++item) {
            out << (first ? "\n" : ",\n") << inner;
            if (value.is_object()) {
                out << dump(ordered_json(item.key())) << ": ";
            }
            WritePretty(out, item.value(), inner);
            first = false;
        }
        out << "\n" << indent << (value.is_object() ? "}" : "]");
    }
}

// Streams the document: the head, then each polygon's record as it comes, then the notes, so
// that a plan of thousands of polygons is never held as one JSON value.
class JsonWriter : public ReportWriter {
public:
    JsonWriter(std::ostream& out, const std::string& version) : m_out(out) {
        m_out << "{\n  \"tool\": \"tamo-polygon\",\n  \"version\": " << ordered_json(version).dump()
              << ",\n  \"units\": \"mm\",\n"
              << "  \"lengthTolerance\": " << ordered_json(brel::Constants::LENGTH_EPS).dump()
              << ",\n  \"polygons\": [";
    }

    void Add(const PolygonReport& report) override {
        m_out << (m_first ? "\n" : ",\n");
        m_first = false;
        m_out << "    ";
        WritePretty(m_out, ToJson(report), "    ");
    }

    void AddNote(const std::string& note) override { m_notes.Add(note); }

    void Finish() override {
        m_out << (m_first ? "],\n" : "\n  ],\n") << "  \"notes\": ";
        WritePretty(m_out, ordered_json(m_notes.All()), "  ");
        m_out << "\n}\n";
    }

private:
    std::ostream& m_out;
    Notes m_notes;
    bool m_first = true;
};

}  // namespace

ordered_json ToJson(const PolygonReport& report) {
    ordered_json record;
    record["source"] = report.source;
    record["index"] = report.index;
    record["name"] = report.name;
    record["loopCount"] = report.loopCount;
    record["curveCount"] = report.curveCount;
    record["allCurvesCount"] = report.allCurvesCount;
    record["traversedCurveCount"] = report.traversedCurveCount;
    record["rectangle"] = report.rectangle;
    record["firstCurveEndTangent"] = PointJson(report.firstCurveEndTangent);
    record["loops"] = ordered_json::array();
    for (const LoopReport& loop : report.loops) {
        record["loops"].push_back(LoopJson(loop));
    }
    record["warnings"] = ordered_json::array();
    for (const WarningRecord& warning : report.warnings) {
        record["warnings"].push_back(
            {{"loop", warning.loop < 0 ? ordered_json(nullptr) : ordered_json(warning.loop)},
             {"function", warning.function},
             {"message", warning.message},
             {"text", warning.text}});
    }
    // Added after the first schema, so at the end.
    record["removedByRegularising"] = report.removedByRegularising;
    const std::string note = IndexShiftNote(report);
    record["indexShiftNote"] = note.empty() ? ordered_json(nullptr) : ordered_json(note);
    return record;
}

std::unique_ptr<ReportWriter> MakeTextWriter(std::ostream& out) {
    return std::make_unique<TextWriter>(out);
}

std::unique_ptr<ReportWriter> MakeJsonWriter(std::ostream& out, const std::string& version) {
    return std::make_unique<JsonWriter>(out, version);
}

}  // namespace tamo::tool
