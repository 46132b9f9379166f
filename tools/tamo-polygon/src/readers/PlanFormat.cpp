/*
 * Turns the JSON of a plan into PlanPolygon values, refusing the first thing that does not fit.
 * ForEachPlanPolygon checks the document as a whole, then converts and visits one polygon at a
 * time; each polygon is read loop by loop and each loop vertex by vertex. A Place travels down
 * with the data, growing by one step per level, so that a refusal names the polygon, loop and
 * vertex at fault. It also carries the unit that coordinates are read with.
 */
#include "readers/PlanFormat.h"

#include <string>

#include "text/Text.h"

namespace tamo::tool::detail {

namespace {

// A vertex that ReadPlanVertex takes as it is, read without a place (the message's place is
// built only for a vertex at fault).
bool ReadPlainPlanVertex(const Dom& value, double unit, PlanVertex& vertex) {
    if (!value.is_array() || value.size() < 2 || value.size() > 3) {
        return false;
    }
    // With only two elements the bulge is not written, so the caller passes a freshly made vertex
    // whose bulge still has its default.
    return PlainCoordinate(value[0], unit, vertex.x) && PlainCoordinate(value[1], unit, vertex.y) &&
           (value.size() == 2 || PlainNumber(value[2], kMaxBulge, vertex.bulge));
}

PlanVertex ReadPlanVertex(const Dom& value, const Place& place) {
    if (!value.is_array() || value.size() < 2 || value.size() > 3) {
        place.Fail("a vertex is [x, y] or [x, y, bulge], not " + Shown(value));
    }
    PlanVertex vertex;
    vertex.x = ReadCoordinate(value[0], place, "x");
    vertex.y = ReadCoordinate(value[1], place, "y");
    if (value.size() == 3) {
        vertex.bulge = ReadNumber(value[2], place, "bulge", kMaxBulge, "1e3");
    }
    return vertex;
}

PlanLoop ReadPlanLoop(const Dom& value, const Place& place) {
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
    // Empty was refused above, so the only size left below 2 is 1, which the message can state
    // outright.
    if (vertices->size() < 2) {
        place.Fail("a loop needs at least 2 vertices, this one has 1");
    }
    if (vertices->size() > kMaxLoopVertices) {
        place.Fail("more than " + std::to_string(kMaxLoopVertices) + " vertices");
    }
    loop.vertices.resize(vertices->size());
    for (std::size_t i = 0; i < vertices->size(); ++i) {
        // The quick read fills the slot directly. When it declines, the full read either names the
        // fault or returns a whole vertex that replaces whatever was left in the slot.
        if (!ReadPlainPlanVertex((*vertices)[i], place.Unit(), loop.vertices[i])) {
            loop.vertices[i] =
                ReadPlanVertex((*vertices)[i], place.Then("vertex " + std::to_string(i)));
        }
    }
    // A bulge bends the edge from its vertex to the next, and the last vertex's edge is the
    // closing one. An open loop of 3 vertices has edges 0-1 and 1-2 only, so a nonzero bulge on
    // vertex 2 is refused; an explicit 0 passes.
    if (!loop.closed && loop.vertices.back().bulge != 0.0) {
        place.Then("vertex " + std::to_string(loop.vertices.size() - 1))
            .Fail("an open loop's last vertex has no edge to bend, so it takes no bulge");
    }
    return loop;
}

}  // namespace

PlanPolygon ReadPlanPolygon(const Dom& value, std::size_t index, const Place& file) {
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
        // Rebuilt from `file` rather than extended, so that later messages say polygon 2 "A" where
        // a fault in the name itself says just polygon 2.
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

void CheckUnits(const Dom& document, const Place& file) {
    // The JSON value itself is compared, so a number or null is refused just as another string is.
    if (const auto units = document.find("units"); units != document.end() && *units != "mm") {
        file.Fail("\"units\" must be \"mm\", not " + Shown(*units));
    }
}

void FailPolygonsNotArray(const Dom& polygons, const Place& file) {
    file.Fail("\"polygons\" must be an array, not " + Described(polygons));
}

void FailNoPolygons(const Place& file) {
    file.Fail("the plan has no polygons");
}

// The document must have a "polygons" member, since it is fetched without a check for its absence.
std::size_t ForEachPlanPolygon(const Dom& document, const Place& file,
                               const PolygonVisitor& visit) {
    CheckUnits(document, file);
    const Dom& polygons = document.at("polygons");
    if (!polygons.is_array()) {
        FailPolygonsNotArray(polygons, file);
    }
    if (polygons.empty()) {
        FailNoPolygons(file);
    }
    for (std::size_t i = 0; i < polygons.size(); ++i) {
        // Each polygon is visited before the next is read, so a fault in polygon 3 comes after 0
        // to 2 have been handed on.
        visit(ReadPlanPolygon(polygons[i], i, file));
    }
    return polygons.size();
}

}  // namespace tamo::tool::detail
