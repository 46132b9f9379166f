// MakeTextWriter: the report as an aligned table for people, held until its summary is known.

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "analysis/Analysis.h"
#include "io/OutputFile.h"
#include "io/SpillBuffer.h"
#include "text/Text.h"
#include "views/MessageText.h"
#include "views/NumberFormat.h"
#include "views/ProblemText.h"
#include "views/ReportNotes.h"
#include "views/ReportSummary.h"
#include "views/ReportWriter.h"

namespace tamo::tool {

namespace {

// Directions are unit vectors, so they get more decimals than coordinates in millimetres.
constexpr int kDirectionDecimals = 4;

const char* YesNo(bool value) {
    return value ? "yes" : "no";
}

// Lines held until the table is printed (in memory, then in a temporary file: SpillBuffer), so
// that a table of every polygon of a large input costs no memory per line.
class HeldLines {
public:
    // `text` is whole lines, each ended by a line feed.
    void AddText(const std::string& text) {
        if (!m_held.Write(text.data(), text.size())) {
            FailToHold();
        }
    }

    // Calls `use` with each line in turn (without its line feed).
    template <class Use>
    void ForEachLine(Use&& use) {
        if (!m_held.Flush()) {
            FailToHold();
        }
        std::string pending;  // the start of a line that a piece's end cut
        const bool read = m_held.ForEachPiece([&](const char* data, std::size_t size) {
            pending.append(data, size);
            std::size_t start = 0;
            for (std::size_t end = pending.find('\n'); end != std::string::npos;
                 end = pending.find('\n', start)) {
                use(pending.substr(start, end - start));
                start = end + 1;
            }
            pending.erase(0, start);
            return true;
        });
        if (!read) {
            FailToHold();
        }
    }

private:
    // The table cannot be made whole (a temporary folder that is full or missing): an output
    // that cannot be written, as a full disk under the report's own file is.
    [[noreturn]] static void FailToHold() {
        throw OutputError(std::string("the table: cannot write: no room for it in a temporary "
                                      "file: ") +
                          std::strerror(errno));
    }

    SpillBuffer m_held;
};

// The table for people: a summary first, then one header for the whole table and, polygon by
// polygon, its loops, the lines that explain them and its warnings. Without `all`, only the
// polygons worth a look (WorthALook). Since the summary comes first, the table is held (see
// HeldLines) until Finish.
class TextWriter : public ReportWriter {
public:
    TextWriter(std::ostream& out, bool all) : m_out(out), m_all(all) {
        for (std::size_t i = 0; i < kColumns.size(); ++i) {
            m_widths[i] = std::string(kColumns[i]).size();
        }
    }

    // The polygon's lines as the table holds them (see HeldLines), each ended by a line feed; empty
    // for a polygon the table leaves out.
    std::string Format(const PolygonReport& report) const override {
        if (!m_all && !WorthALook(report)) {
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
        line("  " + Counted(static_cast<std::size_t>(report.loopCount), "loop", "loops") + ", " +
             std::to_string(report.curveCount) + " curves (GetAllCurves " +
             std::to_string(report.allCurvesCount) + ", TraverseAllCurves " +
             std::to_string(report.traversedCurveCount) + "), rectangle " +
             YesNo(report.rectangle) + ", first curve's end tangent " +
             FormatPoint(report.firstCurveEndTangent, kDirectionDecimals));
        for (const LoopReport& loop : report.loops) {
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
            line("  " + Counted(report.warnings.size(), "warning", "warnings") +
                 " from the library (the library's own lines are in --json):");
            for (const WarningRecord& warning : report.warnings) {
                line("    " + WarningSentence(report, warning));
            }
        }
        if (!report.problems.empty()) {
            line("  " + Counted(report.problems.size(), "fault", "faults") + " of its shape:");
            for (const Problem& problem : report.problems) {
                line("    " + ProblemLine(problem));
            }
        }
        line("");
        return text;
    }

    void AddFormatted(const PolygonReport& report, const std::string& text) override {
        m_summary.Add(report);
        if (text.empty()) {
            return;
        }
        ++m_shown;
        // The widths of the rows' cells, which only the whole table knows.
        for (std::size_t start = 0; start < text.size();) {
            const std::size_t end = text.find('\n', start);
            if (text[start] == kRowMark) {
                std::size_t column = 0;
                std::size_t cell = start + 1;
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

    void AddNote(const Note& note) override {
        m_notes.Add(note);
        m_summary.Add(note);
    }

    void Finish() override {
        const ReportSummary& s = m_summary;
        m_out << Counted(s.polygons, "polygon", "polygons") << ", "
              << Counted(s.loops, "loop", "loops") << ", " << Counted(s.curves, "curve", "curves")
              << ": " << Counted(s.warnings, "warning", "warnings") << ", "
              << Counted(s.refusedClosings, "refused closing", "refused closings") << ", "
              << Counted(s.loopsChangedByRegularising, "loop", "loops")
              << " changed by regularising (units: mm)\n";
        if (m_all) {
            m_out << "below: every polygon (--all)\n";
        } else if (m_shown == 0) {
            m_out << "below: nothing to report (--all shows every polygon)\n";
        } else {
            m_out << "below: the " << Counted(m_shown, "polygon", "polygons")
                  << " worth a look: warnings, refused closings, loops removed by regularising, "
                     "faults of shape"
                  << (m_shown == m_summary.polygons ? "" : " (--all shows every polygon)") << '\n';
        }
        if (m_shown > 0) {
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
        for (const Note& note : m_notes.All()) {
            m_out << "note: " << NoteSentence(note) << '\n';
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
                line += std::string(m_widths[i] - cells[i].size() + 2, ' ');
            }
        }
        return line + '\n';
    }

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
        return line + "refused: box not over " + FormatNumber(LengthTolerance()) + " mm both ways";
    }

    std::ostream& m_out;
    const bool m_all;
    HeldLines m_body;
    std::array<std::size_t, kColumns.size()> m_widths{};
    ReportNotes m_notes;
    ReportSummary m_summary;
    std::size_t m_shown = 0;
};

}  // namespace

std::unique_ptr<ReportWriter> MakeTextWriter(std::ostream& out, bool all) {
    return std::make_unique<TextWriter>(out, all);
}

}  // namespace tamo::tool
