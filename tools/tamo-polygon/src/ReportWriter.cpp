/*
 * Turns polygon reports into output, as an aligned table for people or as JSON, behind one
 * interface. Both writers take polygons and notes in any order until Finish, which must come last.
 * The JSON writer puts out its head when it is made and each record as it is added, so only the
 * notes wait for the end. The table writer adds up totals and column widths as polygons come and
 * holds their lines in a Spool, because the summary at the top and the padding of the first row
 * depend on the last polygon. Numbers are rounded for the table and go into the JSON as they are.
 */
#include "ReportWriter.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "BrelMathInterface/Constants.h"

namespace tamo::tool {

using nlohmann::ordered_json;

std::string FormatNumber(double value, int decimals) {
    // The C library may spell these in more than one way ("-nan", "infinity"), so both cases get a
    // fixed word before printf sees them.
    if (std::isnan(value)) {
        return "nan";
    }
    if (std::isinf(value)) {
        return value > 0 ? "inf" : "-inf";
    }
    // A coordinate at the limit, -1000000000.000, takes 15 characters, well within the buffer.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    std::string text = buffer;
    // Zeros are stripped only behind a decimal point: with `decimals` 0 the text "100" has none
    // and must keep its zeros. "1.500" becomes "1.5", and "2.000" becomes "2." and then, its point
    // dropped, "2".
    if (text.find('.') != std::string::npos) {
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.') {
            text.pop_back();
        }
    }
    // A small negative value rounds to a signed zero: -0.0004 at 3 decimals prints as "-0.000",
    // which the stripping has cut to "-0".
    return text == "-0" ? "0" : text;
}

std::string FormatPoint(const Vector2d& point, int decimals) {
    return "(" + FormatNumber(point.GetX(), decimals) + ", " +
           FormatNumber(point.GetY(), decimals) + ")";
}

namespace {

// Directions are unit vectors, so they get more decimals than coordinates in millimetres.
constexpr int kDirectionDecimals = 4;

// A point is the array [x, y], unrounded. WritePretty keeps such an array on one line, and the
// JSON library writes a NaN or an infinity in it as null.
ordered_json PointJson(const Vector2d& point) {
    return ordered_json::array({point.GetX(), point.GetY()});
}

// A missing value becomes null rather than a missing key, so every record has the same keys.
// `convert` runs only when there is a value.
template <class T, class F>
ordered_json OptionalToJson(const std::optional<T>& value, F convert) {
    return value ? convert(*value) : ordered_json(nullptr);
}

// ordered_json keeps keys in the order they are first assigned, so the order of these statements
// is the order in the output.
ordered_json LoopJson(const LoopReport& loop) {
    ordered_json record;
    record["index"] = loop.index;
    record["closed"] = loop.closed;
    record["vertexCount"] = loop.vertexCount;
    record["curveCount"] = loop.curveCount;
    record["regularisedCurveCount"] = loop.regularisedCurveCount;
    record["box"] = OptionalToJson(loop.box, [](const Box2d& box) {
        // The library makes an object of a brace list whose elements are all pairs starting with a
        // string, so this is {"min": ..., "max": ...} and not an array of arrays.
        return ordered_json{{"min", PointJson(box.min)}, {"max", PointJson(box.max)}};
    });
    record["anticlockwise"] = loop.anticlockwise;
    record["rectangle"] = loop.rectangle;
    record["centroid"] = OptionalToJson(loop.centroid, PointJson);
    record["longEdgeDirection"] = OptionalToJson(loop.longEdgeDirection, PointJson);
    // Analyse fills this in for open loops only, so a closed loop has null here.
    record["closing"] = OptionalToJson(loop.closing, [](const ClosingReport& closing) {
        ordered_json result;
        result["accepted"] = closing.accepted;
        result["segment"] = OptionalToJson(closing.segment, [](const Segment& segment) {
            return ordered_json{{"start", PointJson(segment.start)},
                                {"end", PointJson(segment.end)}};
        });
        // This counts the curves of the closed copy, while the loop's own "curveCount" describes
        // it as read: an open chain of 3 curves that gets a closing segment has 3 there and 4
        // here.
        result["curveCount"] = closing.curveCountAfter;
        return result;
    });
    // Added after the first schema, so at the end: the orientation in words, zero area told.
    record["orientation"] = OrientationText(loop);
    return record;
}

// ---- the table --------------------------------------------------------------------------------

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

    // Builds a new list at each call and leaves the kept notes alone. After 1002 notes it has 1001
    // entries, the last one starting "2 more notes left out".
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

// Lines held until the table is printed: in memory up to kInMemory bytes, beyond that in a
// temporary file, so that a table of every polygon of a large input costs no memory per line.
class Spool {
public:
    // 4 << 20 bytes is 4 MiB. Add compares after appending, so the text in memory can pass this by
    // part of one line before it is written out.
    static constexpr std::size_t kInMemory = std::size_t{4} << 20;

    Spool() = default;
    ~Spool() {
        if (m_file != nullptr) {
            // Closing a file made by tmpfile also deletes it.
            std::fclose(m_file);
        }
    }
    // The spool owns its FILE, and a copy would close it a second time.
    Spool(const Spool&) = delete;
    Spool& operator=(const Spool&) = delete;

    // The line feed is what ForEachLine splits at, so a line must not hold one itself. TextWriter
    // keeps to this by passing text from the input through QuotedName or PrintableText.
    void Add(const std::string& line) {
        m_memory += line;
        m_memory += '\n';
        if (m_memory.size() >= kInMemory) {
            Spill();
        }
    }

    // Calls `use` with each line in turn (without its line feed).
    template <class Use>
    void ForEachLine(Use&& use) {
        if (m_file == nullptr) {
            ForEachLineOf(m_memory, use);
            return;
        }
        // What is still in memory goes behind the lines already in the file, so that one pass over
        // the file gives them all in order. It must happen before the rewind, which also is the
        // repositioning that C requires between writing a stream and reading it.
        Spill();
        std::rewind(m_file);
        std::string piece(kPiece, '\0');
        std::string pending;
        for (;;) {
            const std::size_t got = std::fread(&piece[0], 1, kPiece, m_file);
            if (got == 0) {
                break;
            }
            // A piece can end in the middle of a line, so only the text up to the last line feed
            // is handed on and the rest waits for the next piece. Pieces "ab\ncd" and "e\nf\n"
            // give "ab" first, then "cde" and "f".
            pending.append(piece, 0, got);
            const std::size_t last = pending.rfind('\n');
            if (last != std::string::npos) {
                ForEachLineOf(pending.substr(0, last + 1), use);
                pending.erase(0, last + 1);
            }
        }
        // fread returns 0 at the end and on an error alike, so the loop ends the same way for
        // both. Without this check a failed read would pass for a shorter table.
        if (std::ferror(m_file) != 0) {
            throw std::runtime_error("cannot read back the table's temporary file");
        }
    }

private:
    static constexpr std::size_t kPiece = std::size_t{64} << 10;

    // Text behind the last line feed is not handed on, so `text` must be empty or end in one, as
    // it does for both callers. Two line feeds in a row give an empty line.
    template <class Use>
    static void ForEachLineOf(const std::string& text, Use& use) {
        std::size_t start = 0;
        for (std::size_t end = text.find('\n'); end != std::string::npos;
             end = text.find('\n', start)) {
            use(text.substr(start, end - start));
            start = end + 1;
        }
    }

    // Creates the file at the first call and appends at later ones. The memory is cleared only
    // after a complete write; a short one, as on a full disk, throws first.
    void Spill() {
        if (m_file == nullptr) {
            m_file = std::tmpfile();
            if (m_file == nullptr) {
                throw std::runtime_error(
                    std::string("cannot hold the table in a temporary file: ") +
                    std::strerror(errno));
            }
        }
        if (std::fwrite(m_memory.data(), 1, m_memory.size(), m_file) != m_memory.size()) {
            throw std::runtime_error(std::string("cannot hold the table in a temporary file: ") +
                                     std::strerror(errno));
        }
        m_memory.clear();
    }

    std::string m_memory;
    std::FILE* m_file = nullptr;
};

// Only exactly 1 takes the singular, so zero reads "0 loops".
std::string Counted(long long n, const std::string& one, const std::string& many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The table for people: a summary first, then one header for the whole table and, polygon by
// polygon, its loops, the lines that explain them and its warnings. Without `all`, only the
// polygons with something to report: warnings, refused closings, loops that regularising
// changed. Since the summary comes first, the table is held (see Spool) until Finish.
class TextWriter : public ReportWriter {
public:
    TextWriter(std::ostream& out, bool all) : m_out(out), m_all(all) {
        // Widths start at the length of the headings, so that a column is never narrower than its
        // title and Padded can lay out the header with the same rule as the rows.
        for (std::size_t i = 0; i < kColumns.size(); ++i) {
            m_widths[i] = std::string(kColumns[i]).size();
        }
    }

    void Add(const PolygonReport& report) override {
        const int refused = RefusedClosings(report);
        const int changed = LoopsChangedByRegularising(report);
        // The totals are taken before the filter below, so the summary also covers polygons that
        // the table leaves out.
        ++m_polygons;
        m_loops += report.loopCount;
        m_curves += report.curveCount;
        m_warnings += static_cast<long long>(report.warnings.size());
        m_refused += refused;
        m_changed += changed;
        if (!m_all && report.warnings.empty() && refused == 0 && changed == 0) {
            return;
        }
        ++m_shown;
        m_body.Add("polygon " + std::to_string(report.index) + " " + QuotedName(report.name) +
                   " in " + PrintableText(report.source));
        m_body.Add("  " + Counted(report.loopCount, "loop", "loops") + ", " +
                   std::to_string(report.curveCount) + " curves (GetAllCurves " +
                   std::to_string(report.allCurvesCount) + ", TraverseAllCurves " +
                   std::to_string(report.traversedCurveCount) + "), rectangle " +
                   YesNo(report.rectangle) + ", first curve's end tangent " +
                   FormatPoint(report.firstCurveEndTangent, kDirectionDecimals));
        for (const LoopReport& loop : report.loops) {
            // The cells must come in the order of kColumns and be no more than its ten, since
            // AddRow uses a cell's position as the index of its column's width. An answer the
            // library did not give shows as "-".
            AddRow({std::to_string(loop.index), loop.closed ? "closed" : "open",
                    std::to_string(loop.curveCount), std::to_string(loop.regularisedCurveCount),
                    OrientationText(loop), YesNo(loop.rectangle),
                    loop.box ? FormatPoint(loop.box->min) : "-",
                    loop.box ? FormatPoint(loop.box->max) : "-",
                    loop.centroid ? FormatPoint(*loop.centroid) : "-",
                    loop.longEdgeDirection
                        ? FormatPoint(*loop.longEdgeDirection, kDirectionDecimals)
                        : "-"});
        }
        // This explains the "regularised" column, whose counts are asked by index on a polygon
        // that has lost its removed loops. If loop 1 of 3 is removed, the row of loop 1 shows the
        // count of the former loop 2.
        if (const std::string note = IndexShiftNote(report); !note.empty()) {
            m_body.Add("  " + note);
        }
        // A second pass over the loops, so that the rows above stay together as one block.
        for (const LoopReport& loop : report.loops) {
            if (loop.closing) {
                m_body.Add(ClosingLine(loop));
            }
        }
        if (!report.warnings.empty()) {
            m_body.Add(
                "  " +
                Counted(static_cast<long long>(report.warnings.size()), "warning", "warnings") +
                " from the library (on stderr too):");
            for (const WarningRecord& warning : report.warnings) {
                // A negative loop marks a warning about the polygon as a whole, which gets no loop
                // prefix.
                m_body.Add("    " +
                           (warning.loop >= 0 ? "loop " + std::to_string(warning.loop) + ": "
                                              : std::string()) +
                           PrintableText(warning.text));
            }
        }
        // The blank line sets polygons apart. It comes back from the spool as an empty string,
        // which is why Finish tests for that before it looks at a line's first character.
        m_body.Add("");
    }

    void AddNote(const std::string& note) override { m_notes.Add(note); }

    void Finish() override {
        m_out << Counted(m_polygons, "polygon", "polygons") << ", "
              << Counted(m_loops, "loop", "loops") << ", " << Counted(m_curves, "curve", "curves")
              << ": " << Counted(m_warnings, "warning", "warnings") << ", "
              << Counted(m_refused, "refused closing", "refused closings") << ", "
              << Counted(m_changed, "loop", "loops") << " changed by regularising (units: mm)\n";
        if (m_all) {
            m_out << "below: every polygon (--all)\n";
        } else if (m_shown == 0) {
            m_out << "below: nothing to report (--all shows every polygon)\n";
        } else {
            m_out << "below: the " << Counted(m_shown, "polygon", "polygons")
                  << " with warnings, refused closings or loops changed by regularising"
                  << (m_shown == m_polygons ? "" : " (--all shows every polygon)") << '\n';
        }
        // Without a shown polygon the header is left out too. That also happens with `all` when
        // the input had no polygons.
        if (m_shown > 0) {
            // The header is padded only now, because any row added before Finish may have widened
            // a column.
            m_out << '\n' << Padded(std::vector<std::string>(kColumns.begin(), kColumns.end()));
            m_body.ForEachLine([&](const std::string& line) {
                if (!line.empty() && line[0] == kRowMark) {
                    m_out << Padded(SplitRow(line));
                } else {
                    m_out << line << '\n';
                }
            });
        } else {
            m_out << '\n';
        }
        // Notes are stored as they came and made printable here.
        for (const std::string& note : m_notes.All()) {
            m_out << "note: " << PrintableText(note) << '\n';
        }
    }

private:
    static constexpr std::array<const char*, 10> kColumns = {
        "loop",      "input",   "curves",  "regularised", "orientation",
        "rectangle", "box min", "box max", "centroid",    "long edge"};
    // A held row starts with this and has its cells apart by kCellMark: neither can be in a
    // cell (cells are ASCII numbers and words) nor start any other line.
    static constexpr char kRowMark = '\x1e';
    static constexpr char kCellMark = '\x1f';

    // Measures the cells but holds the row unpadded, since a later polygon may still widen a
    // column.
    void AddRow(const std::vector<std::string>& cells) {
        std::string row(1, kRowMark);
        for (std::size_t i = 0; i < cells.size(); ++i) {
            m_widths[i] = std::max(m_widths[i], cells[i].size());
            row += (i == 0 ? "" : std::string(1, kCellMark)) + cells[i];
        }
        m_body.Add(row);
    }

    // Skips the row mark at position 0 and starts with one empty cell, so that nine cell marks
    // give ten cells and an empty cell would survive.
    static std::vector<std::string> SplitRow(const std::string& line) {
        std::vector<std::string> cells(1);
        for (std::size_t i = 1; i < line.size(); ++i) {
            if (line[i] == kCellMark) {
                cells.emplace_back();
            } else {
                cells.back() += line[i];
            }
        }
        return cells;
    }

    // Columns as wide as their widest cell in the whole table. Cells are ASCII (names stay out
    // of the table), so a cell's width is its length.
    std::string Padded(const std::vector<std::string>& cells) const {
        std::string line = "  ";
        for (std::size_t i = 0; i < cells.size(); ++i) {
            line += cells[i];
            if (i + 1 < cells.size()) {
                // Fills up to the column's width plus a gap of 2: "12" under "curves" (width 6)
                // gets 6 spaces. The subtraction is unsigned and relies on the constructor and
                // AddRow having measured every cell that comes here. The last column gets no
                // padding, so lines have no trailing spaces.
                line += std::string(m_widths[i] - cells[i].size() + 2, ' ');
            }
        }
        return line + '\n';
    }

    // Call only for a loop that has a `closing`; it is dereferenced unchecked.
    static std::string ClosingLine(const LoopReport& loop) {
        const ClosingReport& closing = *loop.closing;
        std::string line = "  loop " + std::to_string(loop.index) + " closed on a copy: ";
        if (closing.segment) {
            line += "segment " + FormatPoint(closing.segment->start) + " -> " +
                    FormatPoint(closing.segment->end);
        } else {
            line += "ends already meet, no segment";
        }
        line += ", " + std::to_string(closing.curveCountAfter) + " curves, ";
        if (closing.accepted) {
            return line + "accepted";
        }
        return line + "refused: box not over " + FormatNumber(brel::Constants::LENGTH_EPS) +
               " mm both ways";
    }

    std::ostream& m_out;
    const bool m_all;
    Spool m_body;
    std::array<std::size_t, kColumns.size()> m_widths{};
    Notes m_notes;
    // Totals over all polygons added; only m_shown is limited to those that passed the filter in
    // Add.
    long long m_polygons = 0;
    long long m_loops = 0;
    long long m_curves = 0;
    long long m_warnings = 0;
    long long m_refused = 0;
    long long m_changed = 0;
    long long m_shown = 0;
};

// ---- JSON -------------------------------------------------------------------------------------

// Indented JSON, except that an array of plain values (a point, say) stays on one line, so that
// a record reads like the table. `indent` is that of the line the value starts on.
void WritePretty(std::ostream& out, const ordered_json& value, const std::string& indent) {
    const auto dump = [](const ordered_json& v) {
        // An indent of -1 gives one line. With the `replace` handler invalid UTF-8 in a name or
        // message becomes U+FFFD, where the library's default would throw and leave the document
        // cut off.
        return v.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
    };
    const bool plainArray =
        value.is_array() && std::none_of(value.begin(), value.end(),
                                         [](const ordered_json& v) { return v.is_structured(); });
    // Empty arrays and objects are taken here, ahead of the plain array case, and print as "[]"
    // and "{}" without a line break inside.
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
                // The key goes through `dump` for its quotes and escapes. key() may be asked only
                // of an object's iterator; for an array the library throws.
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
    // Writes to the stream at once and leaves the "polygons" array open. The output is valid JSON
    // only after Finish has closed it.
    JsonWriter(std::ostream& out, const std::string& version) : m_out(out) {
        m_out << "{\n  \"tool\": \"tamo-polygon\",\n  \"version\": " << ordered_json(version).dump()
              << ",\n  \"units\": \"mm\",\n"
              << "  \"lengthTolerance\": " << ordered_json(brel::Constants::LENGTH_EPS).dump()
              << ",\n  \"polygons\": [";
    }

    void Add(const PolygonReport& report) override {
        // The comma goes before each record but the first, since Add cannot know whether another
        // one follows.
        m_out << (m_first ? "\n" : ",\n");
        m_first = false;
        m_out << "    ";
        WritePretty(m_out, ToJson(report), "    ");
    }

    void AddNote(const std::string& note) override { m_notes.Add(note); }

    void Finish() override {
        // With no polygons the bracket closes on the line that opened it, as "[]"; otherwise it
        // gets a line of its own after the last record.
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
    // Created before the loop, so that a polygon without loops has an empty array and not a
    // missing key; the same goes for "warnings" below.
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
    // The note can be null although loops were removed: if only the last of 3 loops goes,
    // "removedByRegularising" is [2] but no remaining index shifts.
    const std::string note = IndexShiftNote(report);
    record["indexShiftNote"] = note.empty() ? ordered_json(nullptr) : ordered_json(note);
    return record;
}

// The writer keeps a reference to `out`, so the stream must outlive it.
std::unique_ptr<ReportWriter> MakeTextWriter(std::ostream& out, bool all) {
    return std::make_unique<TextWriter>(out, all);
}

// The head is already on `out` when this returns, and as with the table the stream must outlive
// the writer.
std::unique_ptr<ReportWriter> MakeJsonWriter(std::ostream& out, const std::string& version) {
    return std::make_unique<JsonWriter>(out, version);
}

}  // namespace tamo::tool
