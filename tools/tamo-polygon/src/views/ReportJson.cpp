// MakeJsonWriter: the report as one JSON document, written as the records come.

#include <string>

#include "analysis/Analysis.h"
#include "analysis/Quantities.h"
#include "views/JsonText.h"
#include "views/ReportNotes.h"
#include "views/ReportRecord.h"
#include "views/ReportSummary.h"
#include "views/ReportWriter.h"

namespace tamo::tool {

namespace {

// Streams the document: the head, then each polygon's record as it comes, then the notes and the
// summary, so that a plan of thousands of polygons is never held as one JSON value. The
// document is laid out as JsonLayout::kIndented lays out a value, the records included.
class JsonWriter : public ReportWriter {
public:
    JsonWriter(std::ostream& out, const std::string& version) : m_out(out) {
        std::string head = "{\n  \"tool\": \"tamo-polygon\",\n  \"version\": ";
        AppendJson(head, version);
        head += ",\n  \"units\": \"mm\",\n  \"lengthTolerance\": ";
        AppendJson(head, LengthTolerance());
        head += ",\n  \"polygons\": [";
        m_out << head;
    }

    std::string Format(const PolygonReport& report) const override {
        return RecordText(report, JsonLayout::kIndented, kRecordIndent);
    }

    void AddFormatted(const PolygonReport& report, const std::string& text) override {
        m_totals.Add(report);
        m_out << (m_first ? "\n" : ",\n") << kRecordIndent << text;
        m_first = false;
        m_summary.Add(report);
    }

    void AddNote(const Note& note) override {
        m_notes.Add(note);
        m_summary.Add(note);
    }

    // The notes, then the keys added after the first schema: the summary and the schema's
    // version.
    void Finish() override {
        std::string tail = m_first ? "],\n" : "\n  ],\n";
        tail += "  \"notes\": ";
        JsonText notes(tail, JsonLayout::kIndented, "  ");
        notes.OpenArray();
        for (const Note& note : m_notes.All()) {
            notes.Element();
            AppendNote(notes, note);
        }
        notes.Close();
        tail += ",\n  \"summary\": ";
        JsonText summary(tail, JsonLayout::kIndented, "  ");
        m_summary.AppendJson(summary);
        tail += ",\n  \"totals\": ";
        JsonText totals(tail, JsonLayout::kIndented, "  ");
        AppendInputTotals(totals, m_totals.Inputs());
        tail += ",\n  \"schemaVersion\": " + std::to_string(kReportSchemaVersion) + "\n}\n";
        m_out << tail;
    }

private:
    static constexpr const char* kRecordIndent = "    ";

    std::ostream& m_out;
    ReportNotes m_notes;
    ReportSummary m_summary;
    TotalsByInput m_totals;
    bool m_first = true;
};

}  // namespace

std::unique_ptr<ReportWriter> MakeJsonWriter(std::ostream& out, const std::string& version) {
    return std::make_unique<JsonWriter>(out, version);
}

}  // namespace tamo::tool
