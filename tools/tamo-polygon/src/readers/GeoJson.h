#pragma once

#include <cstddef>
#include <set>
#include <string>

#include "model/PlanPolygon.h"
#include "readers/JsonValues.h"

// GeoJSON as the tool reads it: Polygons and MultiPolygons, bare or in Features, alone or in a
// FeatureCollection; every other geometry is skipped with a note.
namespace tamo::tool::detail {

// The values of "type" that make an object GeoJSON.
const std::set<std::string>& GeoJsonTypes();

// A feature of a FeatureCollection at `index`: its fallback name and place are "feature N".
// Returns the number of polygons visited.
std::size_t VisitCollectionFeature(const Dom& feature, std::size_t index, const Place& file,
                                   const PolygonVisitor& visit, const NoteSink& note,
                                   const std::string& nameProperty);

// A Feature, or a bare geometry, that is one record of a text sequence: read as a collection's
// feature is, `fallbackName` where nothing names it. Its type is a GeoJSON type other than
// FeatureCollection (the caller has checked). Returns the number of polygons visited.
std::size_t VisitFeatureOrGeometry(const Dom& value, const std::string& fallbackName,
                                   const Place& place, const PolygonVisitor& visit,
                                   const NoteSink& note, const std::string& nameProperty);

// Refuses a FeatureCollection without a "features" array, for the reader of a whole document
// and the streamed one.
[[noreturn]] void FailNoFeatures(const Place& file);

// Visits the polygons of a GeoJSON document (an object with a GeoJSON "type") in order; returns
// their number. `note` may be empty.
std::size_t ForEachGeoJsonPolygon(const Dom& document, const Place& file,
                                  const PolygonVisitor& visit, const NoteSink& note,
                                  const std::string& nameProperty);

}  // namespace tamo::tool::detail
