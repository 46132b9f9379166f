#pragma once

#include <memory>
#include <ostream>
#include <string>

#include "Analysis.h"

namespace tamo::tool {

// Writes the report polygon by polygon as the answers come in. The JSON report goes out as it is
// made; the table, which starts with its summary, is held until Finish (on disk beyond a few MiB).
class ReportWriter {
public:
    virtual ~ReportWriter() = default;
    virtual void Add(const PolygonReport& report) = 0;
    // Input that was read but not used, such as a skipped GeoJSON geometry.
    virtual void AddNote(const std::string& note) = 0;
    // Ends the report; nothing may be added afterwards.
    virtual void Finish() = 0;
};

// The aligned table for people: a summary, then the polygons with warnings, refused closings or
// loops changed by regularising, or with `all` every polygon. Written whole by Finish.
std::unique_ptr<ReportWriter> MakeTextWriter(std::ostream& out, bool all = false);
// The JSON report; its schema is documented in the README and kept stable.
std::unique_ptr<ReportWriter> MakeJsonWriter(std::ostream& out, const std::string& version);

// A number as the table shows it: at most `decimals` decimals, no trailing zeros, no "-0".
std::string FormatNumber(double value, int decimals = 3);
std::string FormatPoint(const Vector2d& point, int decimals = 3);

// The record of one polygon in the JSON report.
nlohmann::ordered_json ToJson(const PolygonReport& report);

}  // namespace tamo::tool
