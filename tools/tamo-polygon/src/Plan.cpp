#include "Plan.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

namespace tamo::tool {

using nlohmann::json;

namespace {

// A bulge of 1000 already sweeps 359.8 degrees; beyond that the number is not drawing data.
constexpr double kMaxBulge = 1e3;
const char* const kMaxCoordinateText = "1e9 mm";

const std::set<std::string>& GeoJsonTypes() {
    static const std::set<std::string> types = {
        "FeatureCollection", "Feature",    "Polygon",         "MultiPolygon",      "Point",
        "MultiPoint",        "LineString", "MultiLineString", "GeometryCollection"};
    return types;
}

// Writes `value` as JSON, but only two levels deep and only until `out` is long enough for a
// message: a deeply nested value is neither shown whole nor walked whole.
void AppendShort(const json& value, int depth, std::string& out) {
    if (!value.is_structured()) {
        out += value.dump(-1, ' ', false, json::error_handler_t::replace);
        return;
    }
    const bool array = value.is_array();
    if (depth == 0 && !value.empty()) {
        out += array ? "[...]" : "{...}";
        return;
    }
    out += array ? "[" : "{";
    bool first = true;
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
    if (text.size() > 40) {
        text = text.substr(0, 37) + "...";
    }
    return PrintableText(text);
}

// What a value is, for "must be X, not ...": the value itself where it is short and plain.
std::string Described(const json& value) {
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

    Place Then(const std::string& step) const {
        return Place(m_source, m_where.empty() ? step : m_where + ", " + step);
    }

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
    if (!std::isfinite(number)) {
        place.Fail(std::string(what) + " is not a finite number");
    }
    if (std::fabs(number) > limit) {
        place.Fail(std::string(what) + " " + Shown(value) + " is beyond +/-" + limitText);
    }
    return number;
}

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
    if (vertices->size() < 2) {
        place.Fail("a loop needs at least 2 vertices, this one has 1");
    }
    loop.vertices.reserve(vertices->size());
    for (std::size_t i = 0; i < vertices->size(); ++i) {
        loop.vertices.push_back(
            ReadPlanVertex((*vertices)[i], place.Then("vertex " + std::to_string(i))));
    }
    if (!loop.closed && loop.vertices.back().bulge != 0.0) {
        place.Then("vertex " + std::to_string(loop.vertices.size() - 1))
            .Fail("an open loop's last vertex has no edge to bend, so it takes no bulge");
    }
    return loop;
}

PlanPolygon ReadPlanPolygon(const json& value, std::size_t index, const Place& file) {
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
    if (const auto units = document.find("units"); units != document.end() && *units != "mm") {
        file.Fail("\"units\" must be \"mm\", not " + Shown(*units));
    }
    const json& polygons = document.at("polygons");
    if (!polygons.is_array()) {
        file.Fail("\"polygons\" must be an array, not " + Described(polygons));
    }
    if (polygons.empty()) {
        file.Fail("the plan has no polygons");
    }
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
    const PlanVertex& last = loop.vertices.back();
    if (loop.vertices.size() > 1 && first.x == last.x && first.y == last.y) {
        loop.vertices.pop_back();
    }
    if (loop.vertices.size() < 3) {
        place.Fail("a ring needs at least 3 distinct positions, this one has " +
                   std::to_string(loop.vertices.size()));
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
        if (GeoJsonTypes().count(typeName) == 0 || typeName == "Feature" ||
            typeName == "FeatureCollection") {
            place.Fail("unknown geometry type " + QuotedName(typeName));
        }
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
    for (std::size_t i = 0; i < coordinates->size(); ++i) {
        const std::string part = "part " + std::to_string(i);
        visit(ReadGeoPolygon((*coordinates)[i], name + " " + part, place.Then(part)));
    }
    return coordinates->size();
}

std::string FeatureName(const json& feature, const std::string& fallback) {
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
            return id->dump();
        }
    }
    return fallback;
}

std::size_t VisitFeature(const json& feature, const std::string& fallbackName, const Place& place,
                         const PolygonVisitor& visit, const NoteSink& note) {
    if (!feature.is_object() || feature.value("type", json()) != "Feature") {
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
    const std::string type = document.at("type").get<std::string>();
    if (type == "Feature") {
        return VisitFeature(document, "feature", file, visit, note);
    }
    if (type != "FeatureCollection") {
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
        count += VisitFeature((*features)[i], fallback, file.Then(fallback), visit, note);
    }
    return count;
}

// Length of the UTF-8 sequence starting at text[i], or 0 when it is not a valid one.
std::size_t Utf8SequenceLength(const std::string& text, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    unsigned int code = 0;
    if (lead < 0x80) {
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
    if (i + length > text.size()) {
        return 0;
    }
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0u) != 0x80u) {
            return 0;
        }
        code = (code << 6) | (byte(i + k) & 0x3Fu);
    }
    const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    return (overlong || surrogate || code > 0x10FFFF) ? 0 : length;
}

// 1-based line and column of the byte at `offset` (0-based) in `text`.
std::pair<std::size_t, std::size_t> LineAndColumn(const std::string& text, std::size_t offset) {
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

}  // namespace

json ParseJson(const std::string& text, const std::string& source) {
    try {
        return json::parse(text);
    } catch (const json::parse_error& error) {
        // error.byte counts from 1 and points at the last byte read, the one that broke.
        const std::size_t offset = error.byte == 0 ? 0 : error.byte - 1;
        const auto [line, column] = LineAndColumn(text, offset);
        throw InputError(source + ":" + std::to_string(line) + ":" + std::to_string(column) +
                         ": malformed JSON: " + ErrorDetail(error.what()));
    } catch (const json::exception& error) {
        // A number beyond double's range: nlohmann names the number but not its place, so the
        // place is that of its first appearance in the text.
        std::string where = source;
        const std::string what = error.what();
        const std::size_t quote = what.find('\'');
        if (quote != std::string::npos) {
            const std::string token = what.substr(quote + 1, what.rfind('\'') - quote - 1);
            const std::size_t at = token.empty() ? std::string::npos : text.find(token);
            if (at != std::string::npos) {
                const auto [line, column] = LineAndColumn(text, at);
                where += ":" + std::to_string(line) + ":" + std::to_string(column);
            }
        }
        throw InputError(where + ": malformed JSON: " + ErrorDetail(what));
    }
}

InputFormat DetectFormat(const json& document, const std::string& source) {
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
    const Place file(source, "");
    if (DetectFormat(document, source) == InputFormat::kPlan) {
        return ForEachPlanPolygon(document, file, visit);
    }
    return ForEachGeoJsonPolygon(document, file, visit, note);
}

std::string PrintableText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = Utf8SequenceLength(text, i);
        if (length == 0) {
            out += "\xEF\xBF\xBD";
            ++i;
            continue;
        }
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        if (length == 1 && (lead < 0x20 || lead == 0x7F)) {
            out += ' ';
        } else {
            out.append(text, i, length);
        }
        i += length;
    }
    return out;
}

std::string QuotedName(const std::string& name) {
    std::string out = "\"";
    for (const char c : PrintableText(name)) {
        if (c == '"' || c == '\\') {
            out += '\\';
        }
        out += c;
    }
    return out + "\"";
}

}  // namespace tamo::tool
