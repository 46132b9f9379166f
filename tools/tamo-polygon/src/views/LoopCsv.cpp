#include "views/LoopCsv.h"

#include <cmath>
#include <optional>
#include <string_view>
#include <vector>

#include "text/Text.h"
#include "views/JsonText.h"
#include "views/MessageText.h"

namespace tamo::tool {

namespace {

// In full, as the JSON report writes it; empty where it is no number.
std::string Number(double value) {
    return std::isfinite(value) ? JsonNumber(value) : std::string();
}

std::string Number(const std::optional<double>& value) {
    return value ? Number(*value) : std::string();
}

// The input's text as a field: valid UTF-8 whatever it held, and a text that a spreadsheet would
// take for a formula (one starting with =, +, -, @, a tab or a carriage return) led by a single
// quote, so that opening the file runs nothing that a drawing's names say.
std::string TextField(const std::string& text) {
    std::string valid = ValidUtf8(text);
    if (!valid.empty() && std::string_view("=+-@\t\r").find(valid.front()) != std::string::npos) {
        valid.insert(valid.begin(), '\'');
    }
    return valid;
}

void WriteRow(std::ostream& out, const std::vector<std::string>& fields) {
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        line += (i == 0 ? "" : ",") + CsvField(fields[i]);
    }
    out << line << "\r\n";
}

}  // namespace

std::string CsvField(const std::string& field) {
    if (field.find_first_of(",\"\r\n") == std::string::npos) {
        return field;
    }
    std::string quoted = "\"";
    for (const char c : field) {
        quoted += c;
        if (c == '"') {
            quoted += '"';
        }
    }
    return quoted + "\"";
}

LoopCsv::LoopCsv(std::ostream& out) : m_out(out) {
    WriteRow(m_out, {"source", "polygon", "name", "layer", "loop", "role", "closed", "vertices",
                     "signed area (mm2)", "perimeter (mm)", "polygon net area (mm2)",
                     "polygon edge length (mm)", "problems"});
}

void LoopCsv::Add(const PolygonReport& report) {
    const std::vector<PolygonProblem> problems = ProblemsOf(report);
    for (const LoopReport& loop : report.loops) {
        // The loop's problems as the summary counts them (those about the whole polygon on its
        // first row).
        std::string codes;
        for (const PolygonProblem& problem : problems) {
            if (problem.loop == loop.index || (problem.loop < 0 && loop.index == 0)) {
                codes += (codes.empty() ? "" : ";") + problem.code;
            }
        }
        WriteRow(m_out,
                 {TextField(report.source), std::to_string(report.index), TextField(report.name),
                  TextField(report.layer), std::to_string(loop.index),
                  loop.index == 0 ? "outline" : "hole", loop.closed ? "yes" : "no",
                  std::to_string(loop.vertexCount), Number(loop.signedArea), Number(loop.perimeter),
                  Number(report.netArea), Number(report.edgeLength), codes});
    }
}

}  // namespace tamo::tool
