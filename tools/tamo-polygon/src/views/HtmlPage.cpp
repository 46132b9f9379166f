#include "views/HtmlPage.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

#include "HtmlPageAssets.h"
#include "text/Text.h"
#include "views/JsonText.h"
#include "views/NumberFormat.h"
#include "views/ReportNotes.h"
#include "views/ReportRecord.h"

namespace tamo::tool {

namespace {

// Coordinates to 0.001 mm, the model's smallest size (brel::Constants::MIN_MODEL_SIZE): the
// drawing cannot show less, and the answers the page marks come exact from the report. A
// non-finite value, which the reader never hands on, would be no JSON; it is drawn at 0.
std::string Coordinate(double value) {
    return FormatNumber(std::isfinite(value) ? value : 0.0, 3);
}

void WriteGeometry(std::ostream& out, const PlanPolygon& polygon) {
    out << '[';
    bool firstLoop = true;
    for (const PlanLoop& loop : polygon.loops) {
        out << (firstLoop ? "" : ",") << "{\"xy\":[";
        firstLoop = false;
        bool first = true;
        bool arcs = false;
        for (const PlanVertex& vertex : loop.vertices) {
            out << (first ? "" : ",") << Coordinate(vertex.x) << ',' << Coordinate(vertex.y);
            first = false;
            arcs = arcs || vertex.bulge != 0.0;
        }
        out << ']';
        if (arcs) {
            // The bulge exact, as the shortest text that reads back as the same double.
            out << ",\"bulge\":[";
            bool firstArc = true;
            for (std::size_t i = 0; i < loop.vertices.size(); ++i) {
                const double bulge = loop.vertices[i].bulge;
                if (bulge != 0.0 && std::isfinite(bulge)) {
                    std::string text;
                    AppendJson(text, bulge);
                    out << (firstArc ? "" : ",") << i << ',' << text;
                    firstArc = false;
                }
            }
            out << ']';
        }
        out << '}';
    }
    out << ']';
}

// Code points an HTML parser reports as an error in its input (HTML's "control" and
// "noncharacter"): DEL, the C1 controls, U+FDD0-U+FDEF and the last two of every plane. The C0
// controls never stand raw in JSON text.
bool HtmlParseError(unsigned int code) {
    return (code >= 0x7F && code <= 0x9F) || (code >= 0xFDD0 && code <= 0xFDEF) ||
           (code & 0xFFFEu) == 0xFFFEu;
}

// `code` as a JSON \u escape, as a surrogate pair beyond U+FFFF; only ever inside a string.
void AppendEscape(std::string& out, unsigned int code) {
    std::array<char, 16> buffer{};
    if (code < 0x10000) {
        std::snprintf(buffer.data(), buffer.size(), "\\u%04x", code);
    } else {
        const unsigned int offset = code - 0x10000;
        std::snprintf(buffer.data(), buffer.size(), "\\u%04x\\u%04x", 0xD800 + (offset >> 10),
                      0xDC00 + (offset & 0x3FF));
    }
    out += buffer.data();
}

}  // namespace

std::string ScriptSafeJson(const std::string& json) {
    std::string out;
    out.reserve(json.size());
    for (std::size_t i = 0; i < json.size();) {
        unsigned int code = 0;
        const std::size_t length = DecodeUtf8(json, i, code);
        if (length == 0) {
            // No valid UTF-8 (nlohmann's text always is): the byte as it stands.
            out += json[i++];
            continue;
        }
        if (code == '<' || code == '>' || code == '&' || HtmlParseError(code)) {
            AppendEscape(out, code);
        } else {
            out.append(json, i, length);
        }
        i += length;
    }
    return out;
}

HtmlPage::HtmlPage(std::ostream& out) : m_out(out) {
    m_out
        << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        << "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; script-src "
        << kHtmlPageScriptSource << "; style-src " << kHtmlPageStyleSource << "; img-src data:\">\n"
        << "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        << "<title>tamo-polygon</title>\n<style>\n"
        << kHtmlPageStyle << "</style>\n</head>\n<body>\n"
        << kHtmlPageMarkup << "<script type=\"application/json\" id=\"tamo-polygons\">[";
}

void HtmlPage::Add(const PlanPolygon& polygon, const PolygonReport& report) {
    m_out << (m_first ? "\n" : ",\n")
          << "{\"report\":" << ScriptSafeJson(RecordText(report, JsonLayout::kCompact))
          << ",\"geometry\":";
    m_first = false;
    WriteGeometry(m_out, polygon);
    m_out << '}';
    m_summary.Add(report);
    m_totals.Add(report);
}

void HtmlPage::AddNote(const Note& note) {
    m_notes.Add(note);
    m_summary.Add(note);
}

void HtmlPage::Finish() {
    std::string report;
    JsonText text(report, JsonLayout::kCompact);
    text.OpenObject();
    text.Key("notes");
    text.OpenArray();
    for (const Note& note : m_notes.All()) {
        text.Element();
        AppendNote(text, note);
    }
    text.Close();
    text.Key("summary");
    m_summary.AppendJson(text);
    text.Key("totals");
    AppendInputTotals(text, m_totals.Inputs());
    // The codes whose warnings and notes are problems: the page counts by them, not by a rule
    // of its own.
    std::vector<std::string> worthALook;
    for (const MessageKind& kind : MessageKinds()) {
        if (kind.worthALook) {
            worthALook.emplace_back(kind.name);
        }
    }
    text.Member("worthALook", worthALook);
    text.Close();
    m_out << "]</script>\n<script type=\"application/json\" id=\"tamo-report\">"
          << ScriptSafeJson(report) << "</script>\n<script>\n"
          << kHtmlPageScript << "</script>\n</body>\n</html>\n";
}

}  // namespace tamo::tool
