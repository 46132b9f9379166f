#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "TestSupport.h"
#include "model/PlanPolygon.h"

// Shapely's answers for the quantity and validity tests (quantities/references.json, written by
// quantities/make_references.py), and the polygons they are about.
namespace tamo::tool::testing {

inline nlohmann::json QuantityReferences() {
    return nlohmann::json::parse(ReadFile(TAMO_QUANTITIES_REFERENCES));
}

// A polygon of straight loops, each an array of [x, y].
inline PlanPolygon FromVertices(const nlohmann::json& loops, const std::string& name) {
    PlanPolygon polygon{name, {}};
    for (const nlohmann::json& loop : loops) {
        PlanLoop planLoop;
        for (const nlohmann::json& point : loop) {
            planLoop.vertices.push_back(PlanVertex{point[0].get<double>(), point[1].get<double>()});
        }
        polygon.loops.push_back(planLoop);
    }
    return polygon;
}

}  // namespace tamo::tool::testing
