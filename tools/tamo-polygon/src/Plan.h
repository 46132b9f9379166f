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
    // The drawing's layer (DXF); empty for plans and GeoJSON. Initialised here, so that a polygon
    // written as {name, loops} needs none.
    std::string layer = {};
};

enum class InputFormat { kPlan, kGeoJson };

// The deepest nesting of arrays and objects the reader takes: a plan needs 5 levels, GeoJSON 7
// (a MultiPolygon in a Feature in a FeatureCollection), so anything near this is no drawing.
inline constexpr std::size_t kMaxJsonDepth = 256;

// While the format is unknown (GeoJSON whose "type" comes after its "features", as a writer that
// sorts keys puts it), the features read are held up to this many bytes of their text. Beyond
// it, an input that can be rewound is read a second time once the format is known; any other is
// refused.
inline constexpr std::size_t kMaxHeldFeatureBytes = std::size_t{16} << 20;

struct ReadOptions {
    // How features are named: by this member of their "properties" (a string, or a number as
    // written), else by their "id", else "feature N".
    std::string nameProperty = "name";
    std::size_t maxHeldFeatureBytes = kMaxHeldFeatureBytes;
};

// Parses JSON text (UTF-8, an optional byte order mark) into a document. Refused, as an
// InputError "SOURCE:LINE:COLUMN: ..." whose place is the first byte of the token at fault:
//   - malformed JSON, a number beyond double's range ("malformed JSON: ...");
//   - an array or object nested deeper than kMaxJsonDepth, before anything of it is kept;
//   - an object with the same key twice, wherever it is (the format leaves open which one
//     counts, so the reader takes neither);
//   - anything but white space after the document, a NUL byte included.
// The document is built without recursion, so its depth costs no stack. ReadPolygons refuses
// the same and reads without the whole document; this is its reference.
nlohmann::json ParseJson(const std::string& text, const std::string& source);

// Tells a plan ({"polygons": [...]}) from GeoJSON (an object whose "type" is a GeoJSON type). An
// object with both is refused: which one it is would depend on the order of its keys.
InputFormat DetectFormat(const nlohmann::json& document, const std::string& source);

using PolygonVisitor = std::function<void(PlanPolygon&&)>;
// Receives one line about input that is valid but not used (a GeoJSON LineString, say).
using NoteSink = std::function<void(const std::string&)>;

// Reads the polygons of a parsed document one at a time and hands each to `visit`, so that only
// one polygon's copy exists beside the document. Throws InputError at the first polygon that does
// not fit the format, before visiting it. `note` may be empty. Returns the number visited.
std::size_t ForEachPolygon(const nlohmann::json& document, const std::string& source,
                           const PolygonVisitor& visit, const NoteSink& note,
                           const ReadOptions& options = {});

// An input read in pieces: `read` fills up to `size` bytes of `buffer` and returns how many, 0
// only at the end, and throws InputError where the input cannot be read; `rewind`, where given,
// starts the input again from its first byte and returns false where it cannot (a pipe).
struct ChunkedInput {
    std::function<std::size_t(char* buffer, std::size_t size)> read;
    std::function<bool()> rewind;
};

// Reads a plan or GeoJSON as it arrives and hands each polygon to `visit` (and each note to
// `note`, which may be empty) as soon as it has been read and checked, in the order of the input:
// memory holds one polygon's document (a feature's, a plan polygon's), never the file's. A
// GeoJSON Feature or bare geometry at the top is one such unit and held whole. Refuses what
// ParseJson and ForEachPolygon refuse, with their messages, at the first fault in the input;
// polygons before the fault have been handed on by then. Returns the number visited.
std::size_t ReadPolygons(const ChunkedInput& input, const std::string& source,
                         const PolygonVisitor& visit, const NoteSink& note,
                         const ReadOptions& options = {});
// The same for text in memory.
std::size_t ReadPolygons(const std::string& text, const std::string& source,
                         const PolygonVisitor& visit, const NoteSink& note,
                         const ReadOptions& options = {});

// Length of the valid UTF-8 sequence that starts at text[i] (i < text.size()), and its code
// point in `code`; 0 for an invalid one (a stray or cut-short byte, an overlong form, a
// surrogate, beyond U+10FFFF).
std::size_t DecodeUtf8(const std::string& text, std::size_t i, unsigned int& code);

// `text` for a one-line message or a table cell, whatever the input held: invalid UTF-8 becomes
// U+FFFD, and every code point that breaks a line or reorders the text around it is shown as an
// escape "\uXXXX" (uppercase hex): the C0 controls (tab and line feed included), DEL, the C1
// controls (U+0080-U+009F, U+0085 NEL among them), U+2028, U+2029 and the bidirectional
// controls U+061C, U+200E, U+200F, U+202A-U+202E and U+2066-U+2069. Applying it twice changes
// nothing more.
std::string PrintableText(const std::string& text);

// A name as it appears in messages and tables: in double quotes, its quotes and backslashes
// escaped by a backslash, then PrintableText (so "\\u0041" is the name's own text, "\u000A" a
// line feed in it).
std::string QuotedName(const std::string& name);

}  // namespace tamo::tool
