/*
 * Turns JSON text into polygons, from either a plan or GeoJSON, and reports bad input as an
 * InputError that names the place. ParseJson comes first and builds the document through
 * DocumentBuilder, which follows the text token by token so that errors carry a line and column.
 * ForEachPolygon then picks a reader with DetectFormat; the reader descends through the document,
 * passing down a Place that grows by one step per level. Each polygon goes to the visitor as soon
 * as it is complete, so earlier polygons have already been visited when a later one fails. Names
 * and values quoted from the document go through PrintableText first.
 */
#include "Plan.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <utility>

namespace tamo::tool {

using nlohmann::json;

namespace {

// A bulge of 1000 already sweeps 359.8 degrees; beyond that the number is not drawing data.
constexpr double kMaxBulge = 1e3;
// Only the wording for messages; the test itself uses kMaxCoordinate, so the two must be changed
// together.
const char* const kMaxCoordinateText = "1e9 mm";

// The types DetectFormat accepts as GeoJSON. VisitGeometry uses the same set to tell a known type
// it skips from an unknown one it refuses.
const std::set<std::string>& GeoJsonTypes() {
    static const std::set<std::string> types = {
        "FeatureCollection", "Feature",    "Polygon",         "MultiPolygon",      "Point",
        "MultiPoint",        "LineString", "MultiLineString", "GeometryCollection"};
    return types;
}

// Writes `value` as JSON, but only two levels deep and only until `out` is long enough for a
// message: a deeply nested value is neither shown whole nor walked whole.
void AppendShort(const json& value, int depth, std::string& out) {
    // A scalar is written whole, however long; Shown does the cutting. The replace handler matters
    // because dump throws on invalid UTF-8 by default, and that exception would take the place of
    // the message being built.
    if (!value.is_structured()) {
        out += value.dump(-1, ' ', false, json::error_handler_t::replace);
        return;
    }
    const bool array = value.is_array();
    // An empty container is let through at depth 0, since "[]" is shorter than "[...]". Starting
    // at depth 2, [[[1]]] comes out as [[[...]]].
    if (depth == 0 && !value.empty()) {
        out += array ? "[...]" : "{...}";
        return;
    }
    out += array ? "[" : "{";
    bool first = true;
    // If this stops early, `out` already holds 40 characters or more, and the closing bracket
    // makes it at least 41. Shown then cuts the text and adds "...", so a value that was left
    // incomplete does not look complete.
    for (auto item = value.begin(); item != value.end() && out.size() < 40; ++item) {
        out += first ? "" : ", ";
        if (!array) {
            out += json(item.key()).dump(-1, ' ', false, json::error_handler_t::replace) + ": ";
        }
        AppendShort(item.value(), depth - 1, out);
        first = false;
    }
    out += array ? "]" : "}";
}

// A JSON value as it appears in a message: short, on one line.
std::string Shown(const json& value) {
    std::string text;
    AppendShort(value, 2, text);
    // 37 characters plus the three dots make 40 again. The length is counted in bytes, so the cut
    // can fall inside a UTF-8 sequence.
    if (text.size() > 40) {
        text = text.substr(0, 37) + "...";
    }
    // Must come after the cut: the stray bytes of a split sequence become replacement characters
    // here. It also escapes what dump leaves alone, such as U+202E, since dump escapes only
    // control characters below 0x20.
    return PrintableText(text);
}

// What a value is, for "must be X, not ...": the value itself where it is short and plain.
std::string Described(const json& value) {
    // Arrays and objects are named by kind only, because their contents would not help in a
    // message about the wrong type. Strings get a prefix, so that "5" in quotes is not mistaken
    // for the number 5.
    switch (value.type()) {
        case json::value_t::array:
            return "an array";
        case json::value_t::object:
            return "an object";
        case json::value_t::string:
            return "the string " + Shown(value);
        default:
            return Shown(value);
    }
}

// Where in a document a check failed, built up as the reader descends ("polygon 2 "slab", loop
// 1, vertex 3"), so that every message names the place without the callers repeating it.
class Place {
public:
    Place(std::string source, std::string where)
        : m_source(std::move(source)), m_where(std::move(where)) {}

    // Returns a new Place and leaves this one alone, so a loop can derive "vertex 0", "vertex 1"
    // and so on from the same parent without the steps piling up.
    Place Then(const std::string& step) const {
        return Place(m_source, m_where.empty() ? step : m_where + ", " + step);
    }

    // Does not return, which the readers rely on: the code after a failed check goes on as if the
    // check had held, for example by dereferencing an iterator just compared with end().
    [[noreturn]] void Fail(const std::string& why) const {
        throw InputError(m_source + ": " + (m_where.empty() ? "" : m_where + ": ") + why);
    }

    const std::string& Source() const { return m_source; }
    const std::string& Where() const { return m_where; }

private:
    std::string m_source;
    std::string m_where;
};

// `limit` is the largest magnitude allowed, `limitText` the same for people ("1e9 mm").
double ReadNumber(const json& value, const Place& place, const char* what, double limit,
                  const char* limitText) {
    if (!value.is_number()) {
        place.Fail(std::string(what) + " must be a number, not " + Described(value));
    }
    const double number = value.get<double>();
    // Tested apart from the limit, because a NaN compares false with everything and would pass the
    // test below.
    if (!std::isfinite(number)) {
        place.Fail(std::string(what) + " is not a finite number");
    }
    if (std::fabs(number) > limit) {
        place.Fail(std::string(what) + " " + Shown(value) + " is beyond +/-" + limitText);
    }
    return number;
}

// `object` must already be known to be an object. Only the plan readers call this; extra members
// in GeoJSON are passed over without a word.
void CheckKeys(const json& object, const Place& place, const std::set<std::string>& known,
               const char* hint) {
    for (const auto& item : object.items()) {
        if (known.count(item.key()) == 0) {
            place.Fail("unknown key " + QuotedName(item.key()) + " (" + hint + ")");
        }
    }
}

// ---- plan files -------------------------------------------------------------------------------

PlanVertex ReadPlanVertex(const json& value, const Place& place) {
    if (!value.is_array() || value.size() < 2 || value.size() > 3) {
        place.Fail("a vertex is [x, y] or [x, y, bulge], not " + Shown(value));
    }
    PlanVertex vertex;
    vertex.x = ReadNumber(value[0], place, "x", kMaxCoordinate, kMaxCoordinateText);
    vertex.y = ReadNumber(value[1], place, "y", kMaxCoordinate, kMaxCoordinateText);
    if (value.size() == 3) {
        // The "1e3" is kMaxBulge written out for the message, so a change to one needs a change to
        // the other.
        vertex.bulge = ReadNumber(value[2], place, "bulge", kMaxBulge, "1e3");
    }
    return vertex;
}

PlanLoop ReadPlanLoop(const json& value, const Place& place) {
    if (!value.is_object()) {
        place.Fail("a loop is an object {\"closed\": ..., \"vertices\": [...]}, not " +
                   Described(value));
    }
    CheckKeys(value, place, {"closed", "vertices"}, "a loop has \"closed\" and \"vertices\"");
    PlanLoop loop;
    // "closed" is optional; without it the loop keeps the default that PlanLoop gives it.
    if (const auto closed = value.find("closed"); closed != value.end()) {
        if (!closed->is_boolean()) {
            place.Fail("\"closed\" must be true or false, not " + Shown(*closed));
        }
        loop.closed = closed->get<bool>();
    }
    const auto vertices = value.find("vertices");
    if (vertices == value.end()) {
        place.Fail("the loop has no \"vertices\"");
    }
    if (!vertices->is_array()) {
        place.Fail("\"vertices\" must be an array, not " + Described(*vertices));
    }
    if (vertices->empty()) {
        place.Fail("the loop is empty (no vertices)");
    }
    // The empty case has been dealt with above, so exactly one vertex is left here and the message
    // can say so.
    if (vertices->size() < 2) {
        place.Fail("a loop needs at least 2 vertices, this one has 1");
    }
    loop.vertices.reserve(vertices->size());
    for (std::size_t i = 0; i < vertices->size(); ++i) {
        loop.vertices.push_back(
            ReadPlanVertex((*vertices)[i], place.Then("vertex " + std::to_string(i))));
    }
    // A vertex's bulge bends the edge to the next vertex. In a closed loop the last vertex has
    // such an edge, back to the first, but in an open one it has none. This has to wait until all
    // vertices are read, and back() is valid because there are at least two.
    if (!loop.closed && loop.vertices.back().bulge != 0.0) {
        place.Then("vertex " + std::to_string(loop.vertices.size() - 1))
            .Fail("an open loop's last vertex has no edge to bend, so it takes no bulge");
    }
    return loop;
}

PlanPolygon ReadPlanPolygon(const json& value, std::size_t index, const Place& file) {
    // Not const, because the place is replaced once the name is known. Until then messages can
    // only give the index.
    Place place = file.Then("polygon " + std::to_string(index));
    if (!value.is_object()) {
        place.Fail("a polygon is an object {\"name\": ..., \"loops\": [...]}, not " +
                   Described(value));
    }
    PlanPolygon polygon;
    polygon.name = "polygon " + std::to_string(index);
    if (const auto name = value.find("name"); name != value.end()) {
        if (!name->is_string()) {
            place.Fail("\"name\" must be a string, not " + Shown(*name));
        }
        polygon.name = name->get<std::string>();
        // Built from `file` again rather than from `place`, which would give "polygon 2, polygon 2
        // "slab"". The name is read before the remaining checks so that their messages carry it.
        place = file.Then("polygon " + std::to_string(index) + " " + QuotedName(polygon.name));
    }
    CheckKeys(value, place, {"name", "loops"}, "a polygon has \"name\" and \"loops\"");
    const auto loops = value.find("loops");
    if (loops == value.end()) {
        place.Fail("the polygon has no \"loops\"");
    }
    if (!loops->is_array()) {
        place.Fail("\"loops\" must be an array, not " + Described(*loops));
    }
    if (loops->empty()) {
        place.Fail("the polygon has no loops");
    }
    for (std::size_t i = 0; i < loops->size(); ++i) {
        polygon.loops.push_back(ReadPlanLoop((*loops)[i], place.Then("loop " + std::to_string(i))));
    }
    return polygon;
}

std::size_t ForEachPlanPolygon(const json& document, const Place& file,
                               const PolygonVisitor& visit) {
    // "units" may be left out, but if it is there it must be exactly the string "mm"; a value of
    // another type compares unequal and is refused too.
    if (const auto units = document.find("units"); units != document.end() && *units != "mm") {
        file.Fail("\"units\" must be \"mm\", not " + Shown(*units));
    }
    // at() would throw nlohmann's own exception if the key were absent, so this relies on
    // DetectFormat having found "polygons".
    const json& polygons = document.at("polygons");
    if (!polygons.is_array()) {
        file.Fail("\"polygons\" must be an array, not " + Described(polygons));
    }
    if (polygons.empty()) {
        file.Fail("the plan has no polygons");
    }
    // Reads and visits one polygon at a time, so the converted polygons are not all held here
    // together. The visitor sees polygon 0 before polygon 1 has been checked.
    for (std::size_t i = 0; i < polygons.size(); ++i) {
        visit(ReadPlanPolygon(polygons[i], i, file));
    }
    return polygons.size();
}

// ---- GeoJSON ----------------------------------------------------------------------------------

PlanVertex ReadPosition(const json& value, const Place& place) {
    // A third number is an altitude (never a bulge in GeoJSON); it plays no part in a plan.
    if (!value.is_array() || value.size() < 2) {
        place.Fail("a position is [x, y], not " + Shown(value));
    }
    PlanVertex vertex;
    vertex.x = ReadNumber(value[0], place, "x", kMaxCoordinate, kMaxCoordinateText);
    vertex.y = ReadNumber(value[1], place, "y", kMaxCoordinate, kMaxCoordinateText);
    // Everything after x and y is checked as a number within the coordinate limit and then
    // dropped, so a string in third place is still an error.
    for (std::size_t i = 2; i < value.size(); ++i) {
        ReadNumber(value[i], place, "altitude", kMaxCoordinate, kMaxCoordinateText);
    }
    return vertex;
}

PlanLoop ReadRing(const json& value, const Place& place) {
    if (!value.is_array()) {
        place.Fail("a ring is an array of positions, not " + Described(value));
    }
    if (value.empty()) {
        place.Fail("the ring is empty (no positions)");
    }
    PlanLoop loop;
    loop.closed = true;
    for (std::size_t i = 0; i < value.size(); ++i) {
        loop.vertices.push_back(
            ReadPosition(value[i], place.Then("position " + std::to_string(i))));
    }
    // GeoJSON repeats the first position at the end; a loop closes by itself.
    const PlanVertex& first = loop.vertices.front();
    // Both references point into the vector, and pop_back below leaves `last` dangling; it must
    // not be used after that.
    const PlanVertex& last = loop.vertices.back();
    // Takes off one vertex at most. A ring that leaves out the repeated position is accepted as it
    // is, and a ring of a single position is kept for the count below to refuse.
    if (loop.vertices.size() > 1 && first.x == last.x && first.y == last.y) {
        loop.vertices.pop_back();
    }
    // Counts different points rather than vertices: (0,0), (1,0), (0,0), (1,0) has four vertices
    // but only two points and encloses nothing. Repeated points are only counted once here; they
    // stay in the loop.
    std::set<std::pair<double, double>> distinct;
    for (const PlanVertex& vertex : loop.vertices) {
        distinct.emplace(vertex.x, vertex.y);  // -0 and 0 compare equal, so they are one
        // Three are enough to decide, so a long ring is not copied into the set.
        if (distinct.size() == 3) {
            break;
        }
    }
    if (distinct.size() < 3) {
        place.Fail("a ring needs at least 3 distinct positions, this one has " +
                   std::to_string(distinct.size()));
    }
    return loop;
}

PlanPolygon ReadGeoPolygon(const json& coordinates, std::string name, const Place& place) {
    if (!coordinates.is_array()) {
        place.Fail("\"coordinates\" must be an array of rings, not " + Described(coordinates));
    }
    if (coordinates.empty()) {
        place.Fail("the polygon has no rings");
    }
    PlanPolygon polygon;
    polygon.name = std::move(name);
    // Rings become loops in input order, and nothing is recorded here about which one is the outer
    // ring.
    for (std::size_t i = 0; i < coordinates.size(); ++i) {
        polygon.loops.push_back(ReadRing(coordinates[i], place.Then("ring " + std::to_string(i))));
    }
    return polygon;
}

// Visits the polygons of one geometry object: one for a Polygon, one per part of a MultiPolygon,
// none (with a note) for the other types.
std::size_t VisitGeometry(const json& geometry, const std::string& name, const Place& place,
                          const PolygonVisitor& visit, const NoteSink& note) {
    if (geometry.is_null()) {
        if (note) {
            note(place.Source() + ": " + place.Where() + ": no geometry, skipped");
        }
        return 0;
    }
    if (!geometry.is_object()) {
        place.Fail("a geometry is an object, not " + Described(geometry));
    }
    const auto type = geometry.find("type");
    if (type == geometry.end() || !type->is_string()) {
        place.Fail("the geometry has no \"type\"");
    }
    const std::string typeName = type->get<std::string>();
    if (typeName != "Polygon" && typeName != "MultiPolygon") {
        // "Feature" and "FeatureCollection" are in the set because they are valid at the top of a
        // document, but neither is a geometry, so inside one they count as unknown.
        if (GeoJsonTypes().count(typeName) == 0 || typeName == "Feature" ||
            typeName == "FeatureCollection") {
            place.Fail("unknown geometry type " + QuotedName(typeName));
        }
        // The note sink may be empty, in which case the skip is silent. A GeometryCollection ends
        // up here as well: it is skipped whole, including polygons inside it.
        if (note) {
            note(place.Source() + ": " + (place.Where().empty() ? "" : place.Where() + ": ") +
                 typeName + " skipped (only Polygon and MultiPolygon are read)");
        }
        return 0;
    }
    const auto coordinates = geometry.find("coordinates");
    if (coordinates == geometry.end()) {
        place.Fail("the " + typeName + " has no \"coordinates\"");
    }
    if (typeName == "Polygon") {
        visit(ReadGeoPolygon(*coordinates, name, place));
        return 1;
    }
    if (!coordinates->is_array() || coordinates->empty()) {
        place.Fail("a MultiPolygon's \"coordinates\" must be a non-empty array of polygons");
    }
    // Each part becomes a polygon of its own: a feature "slab" with two parts gives "slab part 0"
    // and "slab part 1". The parts are visited as they are read, so part 0 has been handed on if
    // part 1 then fails.
    for (std::size_t i = 0; i < coordinates->size(); ++i) {
        const std::string part = "part " + std::to_string(i);
        visit(ReadGeoPolygon((*coordinates)[i], name + " " + part, place.Then(part)));
    }
    return coordinates->size();
}

std::string FeatureName(const json& feature, const std::string& fallback) {
    // The order of preference is properties.name, then id, then the fallback. A "name" that is not
    // a string is passed over rather than refused, since GeoJSON leaves the contents of
    // "properties" open.
    if (const auto properties = feature.find("properties");
        properties != feature.end() && properties->is_object()) {
        if (const auto name = properties->find("name");
            name != properties->end() && name->is_string()) {
            return name->get<std::string>();
        }
    }
    if (const auto id = feature.find("id"); id != feature.end()) {
        if (id->is_string()) {
            return id->get<std::string>();
        }
        if (id->is_number()) {
            // A numeric id becomes its JSON text, so 7 gives the name "7".
            return id->dump();
        }
    }
    return fallback;
}

std::size_t VisitFeature(const json& feature, const std::string& fallbackName, const Place& place,
                         const PolygonVisitor& visit, const NoteSink& note) {
    // Compared in place: a copy of the member (json::value) would copy whatever it holds.
    const auto type = feature.is_object() ? feature.find("type") : feature.end();
    if (!feature.is_object() || type == feature.end() || *type != "Feature") {
        place.Fail("a feature is an object with \"type\": \"Feature\", not " + Shown(feature));
    }
    const auto geometry = feature.find("geometry");
    if (geometry == feature.end()) {
        place.Fail("the feature has no \"geometry\"");
    }
    return VisitGeometry(*geometry, FeatureName(feature, fallbackName), place, visit, note);
}

std::size_t ForEachGeoJsonPolygon(const json& document, const Place& file,
                                  const PolygonVisitor& visit, const NoteSink& note) {
    // Relies on DetectFormat having found "type" to be a string in GeoJsonTypes.
    const std::string type = document.at("type").get<std::string>();
    if (type == "Feature") {
        return VisitFeature(document, "feature", file, visit, note);
    }
    if (type != "FeatureCollection") {
        // The document is itself the geometry. The name matters only for the two polygon types;
        // any other type is skipped in VisitGeometry before the name is used.
        return VisitGeometry(document, type == "Polygon" ? "polygon" : "multipolygon", file, visit,
                             note);
    }
    const auto features = document.find("features");
    if (features == document.end() || !features->is_array()) {
        file.Fail("a FeatureCollection needs a \"features\" array");
    }
    std::size_t count = 0;
    for (std::size_t i = 0; i < features->size(); ++i) {
        const std::string fallback = "feature " + std::to_string(i);
        // Skipped features add 0, so the result is the number of polygons visited, not of
        // features. The fallback serves both as the name of an unnamed feature and as its step in
        // the place.
        count += VisitFeature((*features)[i], fallback, file.Then(fallback), visit, note);
    }
    return count;
}

// Code points that end a line or reorder the text around them on a terminal (see PrintableText).
bool BreaksTheLine(unsigned int code) {
    // Covers the C0 controls, DEL and the C1 controls, the directional marks, the line and
    // paragraph separators, and the bidirectional embeddings, overrides and isolates. Every code
    // here is below 0x10000, which the four-digit escape in PrintableText depends on.
    return code < 0x20 || (code >= 0x7F && code <= 0x9F) || code == 0x061C || code == 0x200E ||
           code == 0x200F || code == 0x2028 || code == 0x2029 ||
           (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069);
}

// 1-based line and column of the byte at `offset` (0-based) in `text`.
std::pair<std::size_t, std::size_t> LineAndColumn(const std::string& text, std::size_t offset) {
    // An error at the end of the input can lie past the last byte; it is then placed just after
    // the text.
    offset = std::min(offset, text.size());
    const std::size_t line =
        1 + static_cast<std::size_t>(std::count(text.begin(), text.begin() + offset, '\n'));
    const std::size_t lineStart = text.rfind('\n', offset == 0 ? 0 : offset - 1);
    const std::size_t column =
        (lineStart == std::string::npos || offset == 0) ? offset + 1 : offset - lineStart;
    return {line, column};
}

// What nlohmann says about the error, without its own prefix and position.
std::string ErrorDetail(const std::string& what) {
    std::size_t start = what.find("] ");
    start = start == std::string::npos ? 0 : start + 2;
    const std::size_t column = what.find("column ", start);
    if (column != std::string::npos) {
        const std::size_t colon = what.find(": ", column);
        if (colon != std::string::npos) {
            start = colon + 2;
        }
    }
    return PrintableText(what.substr(start));
}

// "SOURCE:LINE:COLUMN" of the byte at `offset`.
std::string PlaceOf(const std::string& text, const std::string& source, std::size_t offset) {
    const auto [line, column] = LineAndColumn(text, offset);
    return source + ":" + std::to_string(line) + ":" + std::to_string(column);
}

bool IsJsonSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Builds the document from nlohmann's SAX events as its own DOM parser does (a stack of the open
// arrays and objects, no recursion), and refuses on the way what ParseJson refuses. nlohmann
// gives the events no place, so the builder follows the tokens in the text itself: each event
// stands for the token after the previous one (only white space, ',' and ':' lie between, and
// they have no event), and the token has been checked by then, so finding its end is simple.
class DocumentBuilder : public nlohmann::json_sax<json> {
public:
    // Keeps references to both strings, so they must outlive the builder.
    DocumentBuilder(const std::string& text, const std::string& source)
        : m_text(text), m_source(source) {
        if (m_text.compare(0, 3, "\xEF\xBB\xBF") == 0) {
            m_end = 3;  // nlohmann skips a byte order mark as well
        }
    }

    json& Document() { return m_document; }
    // Just past the document's last token.
    std::size_t End() const { return m_end; }

    [[noreturn]] void Fail(std::size_t offset, const std::string& why) const {
        throw InputError(PlaceOf(m_text, m_source, offset) + ": " + why);
    }

    bool null() override { return Add(nullptr); }
    bool boolean(bool value) override { return Add(value); }
    bool number_integer(number_integer_t value) override { return Add(value); }
    bool number_unsigned(number_unsigned_t value) override { return Add(value); }
    bool number_float(number_float_t value, const string_t&) override { return Add(value); }
    bool string(string_t& value) override { return Add(std::move(value)); }
    bool binary(binary_t&) override { return Add(nullptr); }  // not in JSON text

    bool start_object(std::size_t) override { return Open(json::value_t::object); }
    bool start_array(std::size_t) override { return Open(json::value_t::array); }
    bool end_object() override { return Close(); }
    bool end_array() override { return Close(); }

    bool key(string_t& key) override {
        NextToken();
        // Works because Put stores each member before the next key arrives, so an earlier member
        // of the same name is already in the object. Without this check the later value would
        // silently replace the earlier one.
        if (m_open.back()->contains(key)) {
            Fail(m_start,
                 "duplicate key " + QuotedName(key) + " (a key may appear once in an object)");
        }
        m_key = std::move(key);
        return true;
    }

    bool parse_error(std::size_t position, const std::string&,
                     const json::exception& error) override {
        // nlohmann's position counts the bytes read, including the one that broke, hence the 1
        // taken off.
        std::size_t offset = position == 0 ? 0 : position - 1;  // the byte that broke
        if (error.id == 406) {
            // A number beyond double's range: nlohmann stops after it, so its place is that
            // of the next token.
            NextToken();
            offset = m_start;
        }
        Fail(offset, "malformed JSON: " + ErrorDetail(error.what()));
    }

private:
    // Moves m_start and m_end to the token after the previous one.
    void NextToken() {
        // Must run exactly once for every event, including those that store nothing. A missed or
        // extra call would shift the places of all later errors, and the end of the document that
        // ParseJson checks from.
        std::size_t i = m_end;
        while (i < m_text.size() &&
               (IsJsonSpace(m_text[i]) || m_text[i] == ',' || m_text[i] == ':')) {
            ++i;
        }
        m_start = i;
        if (i >= m_text.size()) {
            m_end = i;
            return;
        }
        switch (m_text[i]) {
            case '"':
                for (++i; i < m_text.size() && m_text[i] != '"'; ++i) {
                    if (m_text[i] == '\\') {
                        ++i;
                    }
                }
                // Skipping an escaped character can carry `i` past the end of the text, so the
                // result is capped.
                m_end = std::min(i + 1, m_text.size());
                return;
            case 't':
            case 'n':
                m_end = i + 4;
                return;
            case 'f':
                m_end = i + 5;
                return;
            case '-':
            case '0':
            case '1':
            case '2':
            case '3':
            case '4':
            case '5':
            case '6':
            case '7':
            case '8':
            case '9':
                m_end = NumberEnd(i);
                return;
            default:  // one of [ ] { }
                m_end = i + 1;
        }
    }

    // The end of the number at m_text[i], by JSON's grammar
    // -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?, as nlohmann reads it: "04" is 0, then 4.
    std::size_t NumberEnd(std::size_t i) const {
        const auto digit = [&](std::size_t k) {
            return k < m_text.size() && m_text[k] >= '0' && m_text[k] <= '9';
        };
        const auto digits = [&](std::size_t k) {
            while (digit(k)) {
                ++k;
            }
            return k;
        };
        if (m_text[i] == '-') {
            ++i;
        }
        // A leading 0 is a whole integer part by itself; otherwise all the digits are taken.
        i = (i < m_text.size() && m_text[i] == '0') ? i + 1 : digits(i);
        // The point belongs to the number only if a digit follows.
        if (i < m_text.size() && m_text[i] == '.' && digit(i + 1)) {
            i = digits(i + 1);
        }
        // The exponent is tried on `k`, and `i` moves only once a digit is found. In "12.5e3]" the
        // integer part ends at 2, the fraction at 4 and the exponent at 6; in "1e" the end stays
        // at 1, before the e.
        if (i < m_text.size() && (m_text[i] == 'e' || m_text[i] == 'E')) {
            std::size_t k = i + 1;
            if (k < m_text.size() && (m_text[k] == '+' || m_text[k] == '-')) {
                ++k;
            }
            if (digit(k)) {
                i = digits(k);
            }
        }
        return i;
    }

    template <class Value>
    bool Add(Value&& value) {
        NextToken();
        Put(std::forward<Value>(value));
        return true;
    }

    bool Open(json::value_t type) {
        NextToken();
        // Checked before the new level is added, so exactly kMaxJsonDepth levels are accepted and
        // the bracket that opens one more is the place reported.
        if (m_open.size() >= kMaxJsonDepth) {
            Fail(m_start, "nested deeper than " + std::to_string(kMaxJsonDepth) +
                              " levels of arrays and objects, the most the reader takes");
        }
        // Put runs first and attaches the new container to its parent; only then does the
        // container become the innermost open one.
        m_open.push_back(Put(json(type)));
        return true;
    }

    bool Close() {
        // The closing bracket stores nothing, but it is a token and has to be stepped over.
        NextToken();
        m_open.pop_back();
        return true;
    }

    // Puts `value` where the document has reached: the root, the next item of the open array
    // or the member of the open object under the last key. The open values stay where they are
    // while their own items are added, so the pointers to them hold.
    template <class Value>
    json* Put(Value&& value) {
        // Nothing is open, so this value is the document itself, whether a container or a bare
        // scalar.
        if (m_open.empty()) {
            m_document = json(std::forward<Value>(value));
            return &m_document;
        }
        json& parent = *m_open.back();
        if (parent.is_array()) {
            return &parent.emplace_back(std::forward<Value>(value));
        }
        json& member = parent[m_key];
        member = json(std::forward<Value>(value));
        return &member;
    }

    const std::string& m_text;
    const std::string& m_source;
    json m_document;
    // Innermost container last. Adding to an array can move its items, but by then its earlier
    // items are closed and off this stack, so no pointer here refers to them.
    std::vector<json*> m_open;
    // One key is enough despite the nesting: a container is stored under its key as soon as it
    // opens, before any key inside it can overwrite this.
    std::string m_key;
    // The current token is the bytes from m_start up to, but not including, m_end.
    std::size_t m_start = 0;
    std::size_t m_end = 0;
};

}  // namespace

json ParseJson(const std::string& text, const std::string& source) {
    DocumentBuilder builder(text, source);
    // Not strict: nlohmann would take a NUL byte for the end of the text, so the builder looks
    // at what follows the document itself.
    json::sax_parse(text.begin(), text.end(), &builder, json::input_format_t::json, false);
    // The result of sax_parse needs no check, because parse_error always throws. In "{} x" the
    // document ends at 2, the space is skipped, and the x at 3 is reported as column 4.
    std::size_t rest = builder.End();
    while (rest < text.size() && IsJsonSpace(text[rest])) {
        ++rest;
    }
    if (rest < text.size()) {
        builder.Fail(rest, text[rest] == '\0'
                               ? "malformed JSON: a NUL byte after the end of the document"
                               : "malformed JSON: text after the end of the document");
    }
    // Document() returns a reference, so without the move the whole tree would be copied.
    return std::move(builder.Document());
}

InputFormat DetectFormat(const json& document, const std::string& source) {
    // "polygons" decides first, so an object that has it is read as a plan even if it also has a
    // GeoJSON "type".
    if (document.is_object() && document.contains("polygons")) {
        return InputFormat::kPlan;
    }
    if (document.is_object()) {
        const auto type = document.find("type");
        if (type != document.end() && type->is_string() &&
            GeoJsonTypes().count(type->get<std::string>()) != 0) {
            return InputFormat::kGeoJson;
        }
    }
    throw InputError(source +
                     ": neither a plan (an object with \"polygons\") nor GeoJSON (an object "
                     "with a GeoJSON \"type\")");
}

std::size_t ForEachPolygon(const json& document, const std::string& source,
                           const PolygonVisitor& visit, const NoteSink& note) {
    // The place starts empty, so errors about the whole file show only the source.
    const Place file(source, "");
    if (DetectFormat(document, source) == InputFormat::kPlan) {
        return ForEachPlanPolygon(document, file, visit);
    }
    return ForEachGeoJsonPolygon(document, file, visit, note);
}

// Returns the number of bytes in the sequence at `i`, or 0 if it is not valid UTF-8, in which case
// `code` means nothing. `i` must be less than text.size(). The bytes E2 80 AE give 0x2, then 0x80,
// then 0x202E, with length 3.
std::size_t DecodeUtf8(const std::string& text, std::size_t i, unsigned int& code) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    if (lead < 0x80) {
        code = lead;
        // C0 and C1 are left out because they could only start an overlong form of a code below
        // 0x80; that is why the overlong test below has no two-byte case.
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07u;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is invalid; this must be known before the loop
    // reads its bytes.
    if (i + length > text.size()) {
        return 0;
    }
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0u) != 0x80u) {
            return 0;
        }
        code = (code << 6) | (byte(i + k) & 0x3Fu);
    }
    // The lead byte alone cannot rule these out: E0 can start an overlong form, ED a surrogate,
    // and F4 can reach 0x13FFFF, past the last code point 0x10FFFF.
    const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    return (overlong || surrogate || code > 0x10FFFF) ? 0 : length;
}

std::string PrintableText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        unsigned int code = 0;
        const std::size_t length = DecodeUtf8(text, i, code);
        // Replaces one byte and tries again at the next, so valid text after a bad byte is kept. A
        // sequence cut short after E2 80 therefore gives two replacement characters.
        if (length == 0) {
            out += "\xEF\xBF\xBD";
            ++i;
            continue;
        }
        if (BreaksTheLine(code)) {
            // A backslash, a u, four hex digits and the terminating NUL take 7 of the 8 bytes.
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04X", code);
            out += escape;
        } else {
            out.append(text, i, length);
        }
        i += length;
    }
    return out;
}

std::string QuotedName(const std::string& name) {
    // Quotes and backslashes first, so that the escapes PrintableText adds stay single.
    std::string escaped;
    escaped.reserve(name.size());
    // Going byte by byte does not harm UTF-8, since the bytes of a multi-byte sequence are all
    // 0x80 or above and cannot equal a quote or a backslash.
    for (const char c : name) {
        if (c == '"' || c == '\\') {
            escaped += '\\';
        }
        escaped += c;
    }
    return "\"" + PrintableText(escaped) + "\"";
}

}  // namespace tamo::tool
