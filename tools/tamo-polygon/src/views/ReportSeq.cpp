// MakeJsonSeqWriter: the report as one JSON value a line, input by input, so that the reports of
// several runs concatenate into the report of one run over their inputs.

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "analysis/Analysis.h"
#include "analysis/Quantities.h"
#include "views/JsonText.h"
#include "views/ReportRecord.h"
#include "views/ReportWriter.h"

namespace tamo::tool {

namespace {

// Each line is `{"KIND":VALUE}` in the compact layout, ended by "\n" (compact JSON holds no line
// break, so a line is a record whatever a name holds). An input's lines are its head, then its
// polygons and notes as the input gave them, then its totals: nothing of one input depends on
// another, so nothing that spans the run (the summary, the notes' bound) is written.
class JsonSeqWriter : public ReportWriter {
public:
    JsonSeqWriter(std::ostream& out, std::string version)
        : m_out(out), m_version(std::move(version)) {}

    std::string Format(const PolygonReport& report) const override {
        std::string line = "{\"polygon\":";
        JsonText text(line, JsonLayout::kCompact);
        AppendRecord(text, report);
        return line + "}\n";
    }

    void AddFormatted(const PolygonReport& report, const std::string& text) override {
        Enter(report.source);
        m_totals.Add(report);
        m_out << text;
    }

    // A note without an input (none is made on this path today) goes where it comes, in the
    // input that is open if any.
    void AddNote(const Note& note) override {
        if (!note.source.empty()) {
            Enter(note.source);
        }
        std::string line = "{\"note\":";
        JsonText text(line, JsonLayout::kCompact);
        AppendNote(text, note);
        m_out << line << "}\n";
    }

    void Finish() override { Leave(); }

private:
    // Opens the input `source` names, closing the one before, unless it is open already. An
    // input shows up with its first polygon or note: one that gives neither writes no line.
    void Enter(const std::string& source) {
        if (m_source && *m_source == source) {
            return;
        }
        Leave();
        std::string line = "{\"input\":";
        JsonText text(line, JsonLayout::kCompact);
        text.OpenObject();
        text.Member("source", source);
        text.Member("tool", std::string("tamo-polygon"));
        text.Member("version", m_version);
        text.Member("units", std::string("mm"));
        text.Member("lengthTolerance", LengthTolerance());
        text.Member("schemaVersion", kReportSchemaVersion);
        text.Close();
        m_out << line << "}\n";
        m_source = source;
    }

    // The open input's totals, zero where it gave no polygon.
    void Leave() {
        if (!m_source) {
            return;
        }
        InputTotals input;
        input.source = *m_source;
        if (!m_totals.Inputs().empty()) {
            input = m_totals.Inputs().front();
        }
        std::string line = "{\"totals\":";
        JsonText text(line, JsonLayout::kCompact);
        AppendTotalsOfInput(text, input);
        m_out << line << "}\n";
        m_totals = TotalsByInput();
        m_source.reset();
    }

    std::ostream& m_out;
    const std::string m_version;
    std::optional<std::string> m_source;  // the open input
    TotalsByInput m_totals;               // of the open input alone
};

}  // namespace

std::unique_ptr<ReportWriter> MakeJsonSeqWriter(std::ostream& out, const std::string& version) {
    return std::make_unique<JsonSeqWriter>(out, version);
}

}  // namespace tamo::tool
