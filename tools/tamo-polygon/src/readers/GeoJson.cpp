#include "readers/GeoJson.h"

#include <algorithm>
#include <array>
#include <utility>

#include "text/Text.h"

namespace tamo::tool::detail {

namespace {

PlanVertex ReadPosition(const Dom& value, const Place& place) {
    // A third number is an altitude (never a bulge in GeoJSON); it plays no part in a plan.
    if (!value.is_array() || value.size() < 2) {
        place.Fail("a position is [x, y], not " + Shown(value));
    }
    PlanVertex vertex;
    vertex.x = ReadCoordinate(value[0], place, "x");
    vertex.y = ReadCoordinate(value[1], place, "y");
    for (std::size_t i = 2; i < value.size(); ++i) {
        ReadCoordinate(value[i], place, "altitude");
    }
    return vertex;
}

// A position that ReadPosition takes as it is, read without a place (the message's place is
// built only for a position at fault).
bool ReadPlainPosition(const Dom& value, double unit, PlanVertex& vertex) {
    if (!value.is_array() || value.size() < 2) {
        return false;
    }
    double altitude = 0.0;
    for (std::size_t i = 2; i < value.size(); ++i) {
        if (!PlainCoordinate(value[i], unit, altitude)) {
            return false;
        }
    }
    return PlainCoordinate(value[0], unit, vertex.x) && PlainCoordinate(value[1], unit, vertex.y);
}

PlanLoop ReadRing(const Dom& value, const Place& place) {
    if (!value.is_array()) {
        place.Fail("a ring is an array of positions, not " + Described(value));
    }
    if (value.empty()) {
        place.Fail("the ring is empty (no positions)");
    }
    PlanLoop loop;
    loop.closed = true;
    loop.vertices.resize(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (!ReadPlainPosition(value[i], place.Unit(), loop.vertices[i])) {
            loop.vertices[i] = ReadPosition(value[i], place.Then("position " + std::to_string(i)));
        }
    }
    // GeoJSON repeats the first position at the end; a loop closes by itself.
    const PlanVertex& first = loop.vertices.front();
    const PlanVertex& last = loop.vertices.back();
    if (loop.vertices.size() > 1 && first.x == last.x && first.y == last.y) {
        loop.vertices.pop_back();
    }
    if (loop.vertices.size() > kMaxLoopVertices) {
        place.Fail("more than " + std::to_string(kMaxLoopVertices) +
                   " positions (the closing one not counted)");
    }
    // The first three distinct positions; -0 and 0 compare equal, so they are one.
    std::size_t distinct = 0;
    std::array<const PlanVertex*, 3> seen{};
    for (const PlanVertex& vertex : loop.vertices) {
        if (std::none_of(seen.begin(), seen.begin() + static_cast<std::ptrdiff_t>(distinct),
                         [&vertex](const PlanVertex* other) {
                             return other->x == vertex.x && other->y == vertex.y;
                         })) {
            seen.at(distinct++) = &vertex;
            if (distinct == 3) {
                break;
            }
        }
    }
    if (distinct < 3) {
        place.Fail("a ring needs at least 3 distinct positions, this one has " +
                   std::to_string(distinct));
    }
    return loop;
}

PlanPolygon ReadGeoPolygon(const Dom& coordinates, std::string name, const Place& place) {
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
std::size_t VisitGeometry(const Dom& geometry, const std::string& name, const Place& place,
                          const PolygonVisitor& visit, const NoteSink& note) {
    if (geometry.is_null()) {
        if (note) {
            note({MessageCode::kNoGeometry, place.Source(), place.Where(), "no geometry, skipped"});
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
            note({MessageCode::kSkippedGeometry, place.Source(), place.Where(),
                  typeName + " skipped (only Polygon and MultiPolygon are read)"});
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
        std::string partName = name;
        partName += ' ';
        partName += part;
        visit(ReadGeoPolygon((*coordinates)[i], std::move(partName), place.Then(part)));
    }
    return coordinates->size();
}

std::string FeatureName(const Dom& feature, const std::string& fallback,
                        const std::string& nameProperty) {
    if (const auto properties = feature.find("properties");
        properties != feature.end() && properties->is_object()) {
        if (const auto name = properties->find(nameProperty); name != properties->end()) {
            if (name->is_string()) {
                return name->get<std::string>();
            }
            if (name->is_number()) {
                return name->dump();
            }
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

std::size_t VisitFeature(const Dom& feature, const std::string& fallbackName, const Place& place,
                         const PolygonVisitor& visit, const NoteSink& note,
                         const std::string& nameProperty) {
    // Compared in place: a copy of the member (json::value) would copy whatever it holds.
    const auto type = feature.is_object() ? feature.find("type") : feature.end();
    if (!feature.is_object() || type == feature.end() || *type != "Feature") {
        place.Fail("a feature is an object with \"type\": \"Feature\", not " + Shown(feature));
    }
    const auto geometry = feature.find("geometry");
    if (geometry == feature.end()) {
        place.Fail("the feature has no \"geometry\"");
    }
    return VisitGeometry(*geometry, FeatureName(feature, fallbackName, nameProperty), place, visit,
                         note);
}

}  // namespace

const std::set<std::string>& GeoJsonTypes() {
    static const std::set<std::string> types = {
        "FeatureCollection", "Feature",    "Polygon",         "MultiPolygon",      "Point",
        "MultiPoint",        "LineString", "MultiLineString", "GeometryCollection"};
    return types;
}

std::size_t VisitCollectionFeature(const Dom& feature, std::size_t index, const Place& file,
                                   const PolygonVisitor& visit, const NoteSink& note,
                                   const std::string& nameProperty) {
    const std::string fallback = "feature " + std::to_string(index);
    return VisitFeature(feature, fallback, file.Then(fallback), visit, note, nameProperty);
}

std::size_t VisitFeatureOrGeometry(const Dom& value, const std::string& fallbackName,
                                   const Place& place, const PolygonVisitor& visit,
                                   const NoteSink& note, const std::string& nameProperty) {
    if (value.at("type") == "Feature") {
        return VisitFeature(value, fallbackName, place, visit, note, nameProperty);
    }
    return VisitGeometry(value, fallbackName, place, visit, note);
}

void FailNoFeatures(const Place& file) {
    file.Fail("a FeatureCollection needs a \"features\" array");
}

std::size_t ForEachGeoJsonPolygon(const Dom& document, const Place& file,
                                  const PolygonVisitor& visit, const NoteSink& note,
                                  const std::string& nameProperty) {
    const std::string type = document.at("type").get<std::string>();
    if (type == "Feature") {
        return VisitFeature(document, "feature", file, visit, note, nameProperty);
    }
    if (type != "FeatureCollection") {
        return VisitGeometry(document, type == "Polygon" ? "polygon" : "multipolygon", file, visit,
                             note);
    }
    const auto features = document.find("features");
    if (features == document.end() || !features->is_array()) {
        FailNoFeatures(file);
    }
    std::size_t count = 0;
    for (std::size_t i = 0; i < features->size(); ++i) {
        count += VisitCollectionFeature((*features)[i], i, file, visit, note, nameProperty);
    }
    return count;
}

}  // namespace tamo::tool::detail
