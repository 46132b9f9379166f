/*
 * Turns polygon reports into an aligned text table or a JSON document, both behind ReportWriter.
 * Format makes one polygon's text without changing the writer, AddFormatted takes that text in
 * output order, AddNote collects notes, and Finish writes what remains, so it comes last. The
 * table waits in a Spool until Finish, since its summary and column widths depend on the whole
 * report, while the JSON writer streams each record at once. JsonRecordText writes a record
 * straight to text and ToJson builds the same record as a JSON value, so their keys and order have
 * to agree.
 */
#include "views/ReportWriter.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "BrelMathInterface/Constants.h"
#include "io/Piece.h"
#include "text/Text.h"

namespace tamo::tool {

using nlohmann::ordered_json;

// Prints in fixed notation with `decimals` digits, then drops the zeros at the end: with 3
// decimals, 2.5 goes from "2.500" to "2.5" and 100 from "100.000" to "100". Values that are not
// finite are answered first, as printf's spelling of nan depends on the platform.
std::string FormatNumber(double value, int decimals) {
    if (std::isnan(value)) {
        return "nan";
    }
    if (std::isinf(value)) {
        return value > 0 ? "inf" : "-inf";
    }
    std::array<char, 64> buffer{};
    std::snprintf(buffer.data(), buffer.size(), "%.*f", decimals, value);
    std::string text = buffer.data();
    // Only a fraction may lose zeros: with 0 decimals there is no point in the text, and stripping
    // "100" would leave "1".
    if (text.find('.') != std::string::npos) {
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.') {
            text.pop_back();
        }
    }
    // A small negative value rounds to zero but keeps its sign: -0.0001 with 3 decimals is
    // "-0.000", is cut to "-0" and comes out as "0".
    return text == "-0" ? "0" : text;
}

std::string FormatPoint(const Vector2d& point, int decimals) {
    return "(" + FormatNumber(point.GetX(), decimals) + ", " +
           FormatNumber(point.GetY(), decimals) + ")";
}

namespace {

// Directions are unit vectors, so they get more decimals than coordinates in millimetres.
constexpr int kDirectionDecimals = 4;

// A point is an array of x and y; as it holds only plain values, WritePretty keeps it on one line.
ordered_json PointJson(const Vector2d& point) {
    return ordered_json::array({point.GetX(), point.GetY()});
}

// An empty optional becomes null, so its key stays in the record; `convert` is called only where
// there is a value.
template <class T, class F>
ordered_json OptionalToJson(const std::optional<T>& value, F convert) {
    return value ? convert(*value) : ordered_json(nullptr);
}

// ordered_json keeps members in the order they are first assigned, so the order of these lines is
// the order of the keys. AppendLoop writes the same keys by hand: a change here needs the same
// change there.
ordered_json LoopJson(const LoopReport& loop) {
    ordered_json record;
    record["index"] = loop.index;
    record["closed"] = loop.closed;
    record["vertexCount"] = loop.vertexCount;
    record["curveCount"] = loop.curveCount;
    record["regularisedCurveCount"] = loop.regularisedCurveCount;
    record["box"] = OptionalToJson(loop.box, [](const Box2d& box) {
        // nlohmann reads a brace list made only of pairs that start with a string as an object,
        // not as an array of arrays.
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

    // Works on a copy and leaves the counter alone, so a second call gives the same list. After
    // 1003 notes it returns 1001 texts: the 1000 kept, then one that starts with "3 more notes".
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
    // 4 << 20 is 4,194,304 bytes. AddText checks the size after it has appended, so the memory can
    // pass this by the length of one text before it is spilled.
    static constexpr std::size_t kInMemory = std::size_t{4} << 20;

    Spool() = default;
    // A file from std::tmpfile is deleted when it is closed, so this also frees the disk space.
    ~Spool() {
        if (m_file != nullptr) {
            std::fclose(m_file);
        }
    }
    // m_file has one owner: a copy would close the same file a second time.
    Spool(const Spool&) = delete;
    Spool& operator=(const Spool&) = delete;

    // `text` is whole lines, each ended by a line feed.
    void AddText(const std::string& text) {
        m_memory += text;
        // Holds after the first spill too: m_memory fills up again before the next write, so the
        // file gets large blocks and not one write per polygon.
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
        // Lines added since the last spill are still in memory and have to reach the file before
        // it is read. The rewind that follows also serves as the repositioning that C requires
        // between writing and reading the same stream.
        Spill();
        std::rewind(m_file);
        std::string piece(kPiece, '\0');
        std::string pending;
        for (;;) {
            const std::size_t got = std::fread(&piece[0], 1, kPiece, m_file);
            if (got == 0) {
                break;
            }
            pending.append(piece, 0, got);
            // A piece can end inside a line, so only the text up to the last line feed is handed
            // on and the rest waits in `pending`. Pieces "ab\ncd" and "ef\n" give the lines "ab"
            // and "cdef".
            const std::size_t last = pending.rfind('\n');
            if (last != std::string::npos) {
                ForEachLineOf(pending.substr(0, last + 1), use);
                pending.erase(0, last + 1);
            }
        }
        // fread returns 0 at the end of the file and on an error alike, so without this check a
        // table cut short would pass for a whole one.
        if (std::ferror(m_file) != 0) {
            throw std::runtime_error("cannot read back the table's temporary file");
        }
    }

private:
    static constexpr std::size_t kPiece = kPieceBytes;

    // Text after the last line feed is not passed on, so callers hand in whole lines. An empty
    // line counts: "a\n\n" gives "a" and then an empty string, which keeps the blank line between
    // polygons.
    template <class Use>
    static void ForEachLineOf(const std::string& text, Use& use) {
        std::size_t start = 0;
        for (std::size_t end = text.find('\n'); end != std::string::npos;
             end = text.find('\n', start)) {
            use(text.substr(start, end - start));
            start = end + 1;
        }
    }

    // Opens the file on the first call and appends to it later; m_memory is cleared only once it
    // is written in full. An empty m_memory is no error: ForEachLine may call this right after a
    // spill, when 0 bytes are asked for and 0 are written.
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

// Only 1 takes the singular, so zero reads "0 loops".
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
        // The headings are cells of the table too: starting each width at its heading's length
        // means Padded can treat the heading row like the others, even above short cells.
        for (std::size_t i = 0; i < kColumns.size(); ++i) {
            m_widths[i] = std::string(kColumns[i]).size();
        }
    }

    // The polygon's lines as the table holds them (see Spool), each ended by a line feed; empty
    // for a polygon the table leaves out.
    std::string Format(const PolygonReport& report) const override {
        // One of the three is enough to show the polygon. The empty string is the sign that
        // AddFormatted reads as left out; a polygon that is shown has at least its heading lines,
        // so the two cases cannot be confused.
        if (!m_all && report.warnings.empty() && RefusedClosings(report) == 0 &&
            LoopsChangedByRegularising(report) == 0) {
            return std::string();
        }
        std::string text;
        const auto line = [&text](const std::string& content) {
            text += content;
            text += '\n';
        };
        line("polygon " + std::to_string(report.index) + " " + QuotedName(report.name) +
             (report.layer.empty() ? std::string() : " on layer " + QuotedName(report.layer)) +
             " in " + PrintableText(report.source));
        line("  " + Counted(report.loopCount, "loop", "loops") + ", " +
             std::to_string(report.curveCount) + " curves (GetAllCurves " +
             std::to_string(report.allCurvesCount) + ", TraverseAllCurves " +
             std::to_string(report.traversedCurveCount) + "), rectangle " +
             YesNo(report.rectangle) + ", first curve's end tangent " +
             FormatPoint(report.firstCurveEndTangent, kDirectionDecimals));
        for (const LoopReport& loop : report.loops) {
            // Cells and kColumns are matched by position alone, so both have to change together. A
            // value the loop does not have is written as "-", which keeps the later cells in their
            // columns.
            line(Row({std::to_string(loop.index), loop.closed ? "closed" : "open",
                      std::to_string(loop.curveCount), std::to_string(loop.regularisedCurveCount),
                      OrientationText(loop), YesNo(loop.rectangle),
                      loop.box ? FormatPoint(loop.box->min) : "-",
                      loop.box ? FormatPoint(loop.box->max) : "-",
                      loop.centroid ? FormatPoint(*loop.centroid) : "-",
                      loop.longEdgeDirection
                          ? FormatPoint(*loop.longEdgeDirection, kDirectionDecimals)
                          : "-"}));
        }
        if (const std::string note = IndexShiftNote(report); !note.empty()) {
            line("  " + note);
        }
        for (const LoopReport& loop : report.loops) {
            if (loop.closing) {
                line(ClosingLine(loop));
            }
        }
        if (!report.warnings.empty()) {
            line("  " +
                 Counted(static_cast<long long>(report.warnings.size()), "warning", "warnings") +
                 " from the library (on stderr too):");
            for (const WarningRecord& warning : report.warnings) {
                // A warning with a negative loop index belongs to no single loop and gets no "loop
                // N: " in front; the JSON record gives null for it.
                line("    " +
                     (warning.loop >= 0 ? "loop " + std::to_string(warning.loop) + ": "
                                        : std::string()) +
                     PrintableText(warning.text));
            }
        }
        line("");
        return text;
    }

    void AddFormatted(const PolygonReport& report, const std::string& text) override {
        // The counts come before the return for an empty text, so that the summary covers the
        // polygons the table leaves out as well.
        ++m_polygons;
        m_loops += report.loopCount;
        m_curves += report.curveCount;
        m_warnings += static_cast<long long>(report.warnings.size());
        m_refused += RefusedClosings(report);
        m_changed += LoopsChangedByRegularising(report);
        if (text.empty()) {
            return;
        }
        ++m_shown;
        // The widths of the rows' cells, which only the whole table knows.
        for (std::size_t start = 0; start < text.size();) {
            // Relies on whole lines, as Format makes them: the search has to succeed, since end +
            // 1 is where the next line starts.
            const std::size_t end = text.find('\n', start);
            if (text[start] == kRowMark) {
                std::size_t column = 0;
                std::size_t cell = start + 1;
                // Runs up to and including the line feed, because no kCellMark follows the last
                // cell. Counted from its row mark at 0, a row that begins with the cells "0" and
                // "closed" has cell marks at 2 and 9: the widths are 2 - 1 = 1 and 9 - 3 = 6, so
                // the "input" column grows from 5 to 6.
                for (std::size_t i = cell; i <= end; ++i) {
                    if (i == end || text[i] == kCellMark) {
                        m_widths[column] = std::max(m_widths[column], i - cell);
                        ++column;
                        cell = i + 1;
                    }
                }
            }
            start = end + 1;
        }
        m_body.AddText(text);
    }

    void AddNote(const std::string& note) override { m_notes.Add(note); }

    // Has to follow the last AddFormatted: only then are the counts and m_widths final, and the
    // heading row, printed before the body, is already padded with them.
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
        if (m_shown > 0) {
            m_out << '\n' << Padded(std::vector<std::string>(kColumns.begin(), kColumns.end()));
            // Held rows still have their marks and get their padding only here; SplitRow drops the
            // marks, so they do not reach the output. Other lines go out as Format made them.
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

    // The array type fixes the number of cells: one too many does not compile. This keeps `column`
    // in AddFormatted within m_widths.
    static std::string Row(const std::array<std::string, kColumns.size()>& cells) {
        std::string row(1, kRowMark);
        for (std::size_t i = 0; i < cells.size(); ++i) {
            if (i > 0) {
                row += kCellMark;
            }
            row += cells[i];
        }
        return row;
    }

    // The reverse of Row: starts at 1 to skip kRowMark and with one cell already open, so nine
    // cell marks give ten cells and an empty cell is kept.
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
                // The subtraction is unsigned, so the width must not be below the cell's length;
                // the constructor has measured the headings and AddFormatted the rows. In a column
                // of width 6, "open" is followed by 6 - 4 + 2 = 4 spaces. The last cell gets none,
                // so lines have no padding at their end.
                line += std::string(m_widths[i] - cells[i].size() + 2, ' ');
            }
        }
        return line + '\n';
    }

    // Reads loop.closing without a check, so it may only be called where that holds a value, as
    // Format makes sure. The segment is optional in its own right.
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

    // Kept by reference, so the stream has to outlive the writer.
    std::ostream& m_out;
    const bool m_all;
    Spool m_body;
    std::array<std::size_t, kColumns.size()> m_widths{};
    Notes m_notes;
    long long m_polygons = 0;
    long long m_loops = 0;
    long long m_curves = 0;
    long long m_warnings = 0;
    long long m_refused = 0;
    long long m_changed = 0;
    long long m_shown = 0;
};

// ---- JSON -------------------------------------------------------------------------------------

// Streams the document: the head, then each polygon's record as it comes, then the notes, so
// that a plan of thousands of polygons is never held as one JSON value.
class JsonWriter : public ReportWriter {
public:
    // The head is written on construction and leaves the "polygons" array open, so the output is
    // complete JSON only after Finish. dump puts the quotes round the version and escapes what
    // needs it.
    JsonWriter(std::ostream& out, const std::string& version) : m_out(out) {
        m_out << "{\n  \"tool\": \"tamo-polygon\",\n  \"version\": " << ordered_json(version).dump()
              << ",\n  \"units\": \"mm\",\n"
              << "  \"lengthTolerance\": " << ordered_json(brel::Constants::LENGTH_EPS).dump()
              << ",\n  \"polygons\": [";
    }

    std::string Format(const PolygonReport& report) const override {
        return JsonRecordText(report, kRecordIndent);
    }

    void AddFormatted(const PolygonReport&, const std::string& text) override {
        // The separator goes before a record, so no comma follows the last one. JsonRecordText
        // indents only the lines after its first, so the first line's indent is added here; it has
        // to be the same one that Format passed.
        m_out << (m_first ? "\n" : ",\n") << kRecordIndent << text;
        m_first = false;
    }

    void AddNote(const std::string& note) override { m_notes.Add(note); }

    void Finish() override {
        // Without a record the array closes on its own line as "[]"; otherwise the bracket goes on
        // a new line, level with the "polygons" key.
        m_out << (m_first ? "],\n" : "\n  ],\n") << "  \"notes\": ";
        // The notes are plain strings, so WritePretty puts them on one line.
        WritePretty(m_out, ordered_json(m_notes.All()), "  ");
        m_out << "\n}\n";
    }

private:
    static constexpr const char* kRecordIndent = "    ";

    std::ostream& m_out;
    Notes m_notes;
    bool m_first = true;
};

// The pieces of JSON text that JsonRecordText writes, each as nlohmann's dump writes it.
void AppendJson(std::string& out, double value) {
    // JSON has no nan or infinity; nlohmann's dump writes null for them as well, and its to_chars
    // takes only finite values.
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    // nlohmann's serializer formats a double with this function into a buffer of this size.
    std::array<char, 64> buffer{};
    // to_chars writes no terminating zero, so the length comes from the pointer it returns. It
    // lives in the library's internal `detail` namespace, so an upgrade of nlohmann may call for a
    // change here.
    const char* const end =
        nlohmann::detail::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    out.append(buffer.data(), static_cast<std::size_t>(end - buffer.data()));
}

void AppendJson(std::string& out, int value) {
    out += std::to_string(value);
}

// A string literal handed to AppendJson would end up in this overload, since a pointer converts to
// bool in preference to std::string: texts have to come as std::string.
void AppendJson(std::string& out, bool value) {
    out += value ? "true" : "false";
}

void AppendJson(std::string& out, const std::string& value) {
    // Printable ASCII but for the two characters JSON escapes stands as it is; the rest (escapes,
    // UTF-8 checked and invalid bytes replaced) is nlohmann's.
    const bool plain = std::all_of(value.begin(), value.end(), [](char c) {
        // Bytes of 0x80 and above fail here whether char is signed (then they are negative) or not
        // (then they are not below 0x7F), so UTF-8 text takes the other branch.
        return c >= 0x20 && c < 0x7F && c != '"' && c != '\\';
    });
    if (plain) {
        out += '"';
        out += value;
        out += '"';
    } else {
        // -1 keeps the text on one line, `false` leaves characters beyond ASCII as UTF-8, and
        // `replace` puts the replacement character for invalid bytes where the default would
        // throw.
        out += ordered_json(value).dump(-1, ' ', false, ordered_json::error_handler_t::replace);
    }
}

void AppendJson(std::string& out, const Vector2d& point) {
    out += '[';
    AppendJson(out, point.GetX());
    out += ", ";
    AppendJson(out, point.GetY());
    out += ']';
}

// Writes arrays and objects as WritePretty lays them out: each member on a line of its own, one
// step further in than the line the container starts on, an empty container as "[]" or "{}".
// Arrays of plain values are the caller's, on one line.
class PrettyText {
public:
    PrettyText(std::string& out, const std::string& indent) : m_out(out), m_indent(indent) {}

    // m_open, m_first and m_indent grow together here and shrink together in Close, so each Open
    // needs its own Close. A bracket other than '{' is closed with ']'.
    void Open(char bracket) {
        m_out += bracket;
        m_open.push_back(bracket == '{' ? '}' : ']');
        m_first.push_back(true);
        m_indent += "  ";
    }

    void Close() {
        m_indent.resize(m_indent.size() - 2);
        // The indent is cut back first, so the closing bracket lines up with the line the
        // container started on. If the flag is still set nothing was added, and the bracket
        // follows the opening one directly, as in "[]". Started with four spaces, an object has
        // its members at six and its "}" at four.
        if (!m_first.back()) {
            m_out += '\n';
            m_out += m_indent;
        }
        m_out += m_open.back();
        m_open.pop_back();
        m_first.pop_back();
    }

    // The next element of the open array.
    void Element() {
        m_out += m_first.back() ? "\n" : ",\n";
        m_out += m_indent;
        m_first.back() = false;
    }

    // The next member of the open object, up to its value. Keys are plain ASCII.
    void Key(const char* key) {
        // A member is separated and indented like an array element. After this call exactly one
        // value has to be written, through Member, Open or Out(), before the next Key or Close.
        Element();
        m_out += '"';
        m_out += key;
        m_out += "\": ";
    }

    template <class T>
    void Member(const char* key, const T& value) {
        Key(key);
        AppendJson(m_out, value);
    }

    template <class T>
    void OptionalPoint(const char* key, const std::optional<T>& point) {
        Key(key);
        if (point) {
            AppendJson(m_out, *point);
        } else {
            m_out += "null";
        }
    }

    // For a value written by hand after Key, such as null; what is appended here gets no separator
    // or indent.
    std::string& Out() { return m_out; }

private:
    std::string& m_out;
    std::string m_indent;
    std::vector<char> m_open;
    std::vector<bool> m_first;
};

// The text form of LoopJson, with the same keys in the same order. A missing box, closing or
// segment is written as null, so its key stays.
void AppendLoop(PrettyText& text, const LoopReport& loop) {
    text.Open('{');
    text.Member("index", loop.index);
    text.Member("closed", loop.closed);
    text.Member("vertexCount", loop.vertexCount);
    text.Member("curveCount", loop.curveCount);
    text.Member("regularisedCurveCount", loop.regularisedCurveCount);
    text.Key("box");
    if (loop.box) {
        text.Open('{');
        text.Member("min", loop.box->min);
        text.Member("max", loop.box->max);
        text.Close();
    } else {
        text.Out() += "null";
    }
    text.Member("anticlockwise", loop.anticlockwise);
    text.Member("rectangle", loop.rectangle);
    text.OptionalPoint("centroid", loop.centroid);
    text.OptionalPoint("longEdgeDirection", loop.longEdgeDirection);
    text.Key("closing");
    if (loop.closing) {
        text.Open('{');
        text.Member("accepted", loop.closing->accepted);
        text.Key("segment");
        if (loop.closing->segment) {
            text.Open('{');
            text.Member("start", loop.closing->segment->start);
            text.Member("end", loop.closing->segment->end);
            text.Close();
        } else {
            text.Out() += "null";
        }
        text.Member("curveCount", loop.closing->curveCountAfter);
        text.Close();
    } else {
        text.Out() += "null";
    }
    text.Member("orientation", OrientationText(loop));
    text.Close();
}

}  // namespace

// `indent` is that of the line the value starts on: it is used for the closing bracket, and the
// members go two spaces further in. Neither the start of the first line nor a line feed at the end
// is written; both are left to the caller.
void WritePretty(std::ostream& out, const ordered_json& value, const std::string& indent) {
    const auto dump = [](const ordered_json& v) {
        return v.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
    };
    const bool plainArray =
        value.is_array() && std::none_of(value.begin(), value.end(),
                                         [](const ordered_json& v) { return v.is_structured(); });
    // Tested before plainArray, which is true for an empty array too: dump writes an empty
    // container as "[]" or "{}", without a line break inside.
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
                // Keys come from the value here, so they go through dump for their quotes and
                // escapes, unlike those of PrettyText::Key.
                out << dump(ordered_json(item.key())) << ": ";
            }
            WritePretty(out, item.value(), inner);
            first = false;
        }
        out << "\n" << indent << (value.is_object() ? "}" : "]");
    }
}

std::string JsonRecordText(const PolygonReport& report, const std::string& indent) {
    std::string out;
    // `text` writes into `out` by reference, so what is appended to `out` directly after a Key
    // lands in the right place. `out` has to be declared before it.
    PrettyText text(out, indent);
    text.Open('{');
    text.Member("source", report.source);
    text.Member("index", report.index);
    text.Member("name", report.name);
    text.Member("loopCount", report.loopCount);
    text.Member("curveCount", report.curveCount);
    text.Member("allCurvesCount", report.allCurvesCount);
    text.Member("traversedCurveCount", report.traversedCurveCount);
    text.Member("rectangle", report.rectangle);
    text.Member("firstCurveEndTangent", report.firstCurveEndTangent);
    text.Key("loops");
    text.Open('[');
    for (const LoopReport& loop : report.loops) {
        text.Element();
        AppendLoop(text, loop);
    }
    text.Close();
    text.Key("warnings");
    text.Open('[');
    for (const WarningRecord& warning : report.warnings) {
        text.Element();
        text.Open('{');
        text.Key("loop");
        if (warning.loop < 0) {
            out += "null";
        } else {
            AppendJson(out, warning.loop);
        }
        text.Member("function", warning.function);
        text.Member("message", warning.message);
        text.Member("text", warning.text);
        text.Close();
    }
    text.Close();
    text.Key("removedByRegularising");
    // Brackets by hand, since Open and Element would give each index its own line; this way [0, 2]
    // stays on one line, as WritePretty has it.
    out += '[';
    for (std::size_t i = 0; i < report.removedByRegularising.size(); ++i) {
        out += i == 0 ? "" : ", ";
        AppendJson(out, report.removedByRegularising[i]);
    }
    out += ']';
    text.Key("indexShiftNote");
    if (const std::string note = IndexShiftNote(report); !note.empty()) {
        AppendJson(out, note);
    } else {
        out += "null";
    }
    // An empty layer is written as null and not as "", and the same goes for the note above.
    text.Key("layer");
    if (!report.layer.empty()) {
        AppendJson(out, report.layer);
    } else {
        out += "null";
    }
    text.Close();
    return out;
}

// Builds the whole record in memory as a value, where JsonRecordText goes straight to text. A key
// added to one has to be added to the other in the same position.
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
    // Set before the loop so that a polygon without loops still has the key, with an empty array;
    // push_back alone would never create it. The same holds for "warnings".
    record["loops"] = ordered_json::array();
    for (const LoopReport& loop : report.loops) {
        record["loops"].push_back(LoopJson(loop));
    }
    record["warnings"] = ordered_json::array();
    for (const WarningRecord& warning : report.warnings) {
        // The four pairs make one object, which is added as one element.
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
    // The drawing's layer; null where the input has none (plans, GeoJSON).
    record["layer"] = report.layer.empty() ? ordered_json(nullptr) : ordered_json(report.layer);
    return record;
}

std::unique_ptr<ReportWriter> MakeTextWriter(std::ostream& out, bool all) {
    return std::make_unique<TextWriter>(out, all);
}

// Creating the writer already writes to `out`: its constructor sends the head of the document.
std::unique_ptr<ReportWriter> MakeJsonWriter(std::ostream& out, const std::string& version) {
    return std::make_unique<JsonWriter>(out, version);
}

}  // namespace tamo::tool
