#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/PlanPolygon.h"
#include "views/ReportNotes.h"

namespace tamo::tool {

// The most layers and entity types (a type counted on a layer is one) held for one input: a
// drawing's own names, so bounded like every count read from a file.
inline constexpr std::size_t kMaxListedNames = 10'000;

// What --list-layers writes instead of the report: for each input in turn, a drawing's layers
// (those of its LAYER table in the table's order, then the others in the order the reader first
// met them, an entity on it or a polygon placed on it) with the entities of model space on each
// by type, and what the reader made of them: the polygons on the layer, their loops (a hole
// counts with its outline's layer), the open ones among them, and the entities skipped with a
// note; for a plan or GeoJSON, that it has no layers, and its polygons. Layer names are told
// apart as written, as the reader tells them apart. Held until written; docs/tool.md shows both
// forms and lists the JSON's keys.
class LayerListing {
public:
    // The version of the listing's JSON keys: 2 made the notes objects, as the report's (they
    // were strings).
    static constexpr int kListingSchemaVersion = 2;

    // Starts the next input, named `source`: a plan or GeoJSON until Drawing says otherwise.
    void BeginInput(const std::string& source);
    // The input begun is a drawing.
    void Drawing();
    // A name in the drawing's LAYER table.
    void DefineLayer(const std::string& name);
    // An entity of model space (a paper space one only counts as such). Throws InputError
    // "SOURCE: more than kMaxListedNames layers and entity types to list".
    void CountEntity(const std::string& layer, const std::string& type, bool paperSpace,
                     bool skipped);
    // A polygon read from the input.
    void CountPolygon(const PlanPolygon& polygon);
    void AddNote(const Note& note);

    // The listing as tables for people, fitting 80 columns where the names let it.
    std::string Text() const;
    // The listing as JSON, `version` the tool's.
    std::string Json(const std::string& version) const;

private:
    struct Layer {
        std::string name;
        bool inLayerTable = false;
        std::map<std::string, std::size_t> entities;  // by type
        std::size_t entityCount = 0;
        std::size_t polygons = 0;
        std::size_t loops = 0;
        std::size_t openLoops = 0;
        std::size_t skipped = 0;
    };
    struct Input {
        std::string source;
        bool drawing = false;
        std::vector<Layer> layers;
        std::unordered_map<std::string, std::size_t> index;  // into layers, by name
        std::size_t entityCount = 0;
        std::size_t paperSpaceEntities = 0;
        std::size_t polygons = 0;
        std::size_t names = 0;  // layers and entity types held, against kMaxListedNames
    };

    // The input's line, and for a drawing its table.
    static std::string DrawingText(const Input& input);
    Layer& LayerNamed(const std::string& name);
    void CountName();

    std::vector<Input> m_inputs;
    ReportNotes m_notes;
};

}  // namespace tamo::tool
