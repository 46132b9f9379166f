// MakeSummaryWriter: the report as an 80-column table of quantities and problems, as it comes.

#include <array>
#include <ostream>
#include <string>

#include "analysis/Analysis.h"
#include "analysis/Quantities.h"
#include "text/DisplayWidth.h"
#include "text/Text.h"
#include "views/MessageText.h"
#include "views/NumberFormat.h"
#include "views/ProblemText.h"
#include "views/ReportNotes.h"
#include "views/ReportWriter.h"

namespace tamo::tool {

namespace {

// A column: its heading (with its unit) and its width; the names and layers are cut to fit and
// left-aligned, the numbers right-aligned. Two spaces before each, so that a row is at most
// 2 + sum(width + 2) - 2 = 80 columns.
struct Column {
    const char* heading;
    std::size_t width;
    bool left;
};
constexpr std::array<Column, 6> kColumns = {{{"name", 19, true},
                                             {"layer", 12, true},
                                             {"loops", 5, false},
                                             {"net area m2", 11, false},
                                             {"edge length m", 13, false},
                                             {"problems", 8, false}}};

std::string Cell(const std::string& text, const Column& column) {
    const std::string fitted = FitToColumns(text, column.width);
    const std::string pad(column.width - DisplayWidth(fitted), ' ');
    return column.left ? fitted + pad : pad + fitted;
}

std::string Row(const std::array<std::string, kColumns.size()>& cells) {
    std::string row;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        row += "  " + Cell(cells[i], kColumns[i]);
    }
    // Left-aligned last cells would leave trailing blanks.
    row.erase(row.find_last_not_of(' ') + 1);
    return row + '\n';
}

std::string Count(std::size_t n) {
    return std::to_string(n);
}

// The table for people: per input a heading and a row per polygon, each problem under its row,
// then the totals of each input and its layers, then the notes. Written as it comes.
class SummaryWriter : public ReportWriter {
public:
    explicit SummaryWriter(std::ostream& out) : m_out(out) {}

    std::string Format(const PolygonReport& report) const override {
        std::string text = Row(
            {PrintableText(report.name), report.layer.empty() ? "-" : PrintableText(report.layer),
             Count(report.loops.size()), report.netArea ? FormatSquareMetres(*report.netArea) : "-",
             FormatMetres(report.edgeLength), Count(ProblemCount(report))});
        for (const Problem& problem : report.problems) {
            text += WrappedLines(ProblemLine(problem), 6, 80);
        }
        // The library's warnings are shown here only (not on stderr): the table is where a
        // person reads them.
        for (const WarningRecord& warning : report.warnings) {
            text += WrappedLines(WarningSentence(report, warning), 6, 80);
        }
        return text;
    }

    void AddFormatted(const PolygonReport& report, const std::string& text) override {
        if (m_totals.Inputs().empty() || m_totals.Inputs().back().source != report.source) {
            m_out << (m_totals.Inputs().empty() ? "" : "\n") << PrintableText(report.source)
                  << ":\n"
                  << Heading();
        }
        m_totals.Add(report);
        m_problems += ProblemCount(report);
        m_out << text;
    }

    void AddNote(const Note& note) override { m_notes.Add(note); }

    void Finish() override {
        WriteTotals();
        for (const Note& note : m_notes.All()) {
            m_out << "note: " << NoteSentence(note) << '\n';
        }
    }

private:
    // The totals' first column: the name and layer columns, and the gap between them.
    static constexpr std::size_t kTotalsWidth = kColumns[0].width + 2 + kColumns[1].width;

    static std::string Heading() {
        std::array<std::string, kColumns.size()> headings;
        for (std::size_t i = 0; i < kColumns.size(); ++i) {
            headings[i] = kColumns[i].heading;
        }
        return Row(headings);
    }

    // The totals as rows of the same columns: the input (or layer) in the first two, no problems
    // column but for the whole; then each input's extent and what its net area leaves out.
    void WriteTotals() {
        m_out << (m_totals.Inputs().empty() ? "" : "\n") << "totals (net area: outlines less "
              << "their holes), " << Counted(m_problems, "problem", "problems") << " in all:\n";
        std::string heading = "  " + Cell("input", Column{"", kTotalsWidth, true});
        for (std::size_t i = 2; i < kColumns.size(); ++i) {
            heading += "  " + Cell(i + 1 == kColumns.size() ? "polygons" : kColumns[i].heading,
                                   kColumns[i]);
        }
        m_out << heading << '\n';
        for (const InputTotals& input : m_totals.Inputs()) {
            WriteTotalsRow(PrintableText(input.source), input.totals);
            for (const LayerTotals& layer : input.layers) {
                if (!layer.layer.empty()) {
                    WriteTotalsRow("  layer " + QuotedName(layer.layer), layer.totals);
                }
            }
        }
        for (const InputTotals& input : m_totals.Inputs()) {
            const QuantityTotals& totals = input.totals;
            if (totals.extent) {
                m_out << "  " << PrintableText(input.source) << ": extent "
                      << FormatPoint(totals.extent->min) << " to "
                      << FormatPoint(totals.extent->max) << " mm\n";
            }
            if (totals.withoutArea > 0) {
                m_out << "  " << PrintableText(input.source) << ": the net area leaves out "
                      << Counted(totals.withoutArea, "polygon", "polygons")
                      << " with an open loop\n";
            }
        }
    }

    void WriteTotalsRow(const std::string& what, const QuantityTotals& totals) {
        // What does not fit its column gets a line of its own, the figures the next.
        const bool fits = DisplayWidth(what) <= kTotalsWidth;
        if (!fits) {
            m_out << "  " << what << '\n';
        }
        std::string row = "  " + Cell(fits ? what : std::string(), Column{"", kTotalsWidth, true});
        row += "  " + Cell(Count(totals.loops), kColumns[2]);
        row += "  " + Cell(FormatSquareMetres(totals.netArea), kColumns[3]);
        row += "  " + Cell(FormatMetres(totals.edgeLength), kColumns[4]);
        row += "  " + Cell(Count(totals.polygons), kColumns[5]);
        m_out << row << '\n';
    }

    std::ostream& m_out;
    TotalsByInput m_totals;
    ReportNotes m_notes;
    std::size_t m_problems = 0;
};

}  // namespace

std::unique_ptr<ReportWriter> MakeSummaryWriter(std::ostream& out) {
    return std::make_unique<SummaryWriter>(out);
}

}  // namespace tamo::tool
