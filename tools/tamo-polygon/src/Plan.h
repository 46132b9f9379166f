#pragma once

#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace tamo::tool {

// Bad input of any kind (unreadable file, malformed JSON, a plan that does not fit the format).
// The message is one line, ready for stderr, and names the file and the place in it.
class InputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The largest coordinate the tool accepts, in millimetres: a kilometre-scale site is 1e6 mm, so
// anything beyond this is a unit mistake or garbage, and would swamp every tolerance anyway.
inline constexpr double kMaxCoordinate = 1e9;

// One vertex of a loop. `bulge` bends the edge to the next vertex: tan(sweep / 4), 0 straight.
struct PlanVertex {
    double x = 0.0;
    double y = 0.0;
    double bulge = 0.0;
};

// A closed loop has one edge per vertex, the last one running back to the first vertex; an open
// loop (a sketched chain) has one edge fewer.
struct PlanLoop {
    bool closed = true;
    std::vector<PlanVertex> vertices;

    int EdgeCount() const {
        const int n = static_cast<int>(vertices.size());
        return closed ? n : n - 1;
    }
};

struct PlanPolygon {
    std::string name;
    std::vector<PlanLoop> loops;
};

enum class InputFormat { kPlan, kGeoJson };

// Parses JSON text; a syntax error becomes an InputError "SOURCE:LINE:COLUMN: malformed JSON: ...".
nlohmann::json ParseJson(const std::string& text, const std::string& source);

// Tells a plan ({"polygons": [...]}) from GeoJSON (an object whose "type" is a GeoJSON type).
InputFormat DetectFormat(const nlohmann::json& document, const std::string& source);

using PolygonVisitor = std::function<void(PlanPolygon&&)>;
// Receives one line about input that is valid but not used (a GeoJSON LineString, say).
using NoteSink = std::function<void(const std::string&)>;

// Reads the polygons of a parsed document one at a time and hands each to `visit`, so that only
// one polygon's copy exists beside the document. Throws InputError at the first polygon that does
// not fit the format, before visiting it. `note` may be empty. Returns the number visited.
std::size_t ForEachPolygon(const nlohmann::json& document, const std::string& source,
                           const PolygonVisitor& visit, const NoteSink& note);

// `text` with invalid UTF-8 replaced by U+FFFD and control characters by spaces, so that it can
// go into a one-line message whatever the input held.
std::string PrintableText(const std::string& text);

// A name as it appears in messages and tables: in double quotes, with quotes escaped.
std::string QuotedName(const std::string& name);

}  // namespace tamo::tool
