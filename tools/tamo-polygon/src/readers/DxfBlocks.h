#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "readers/DxfEntities.h"
#include "readers/DxfGroups.h"
#include "readers/DxfTransform.h"

// Blocks and their inserts: a BLOCK holds shapes in coordinates of its own, each INSERT of it
// places them in the drawing (or in another block).
namespace tamo::tool::dxf {

// The shape of an INSERT: its block's name and the transform from the block's coordinates
// (moved by the insertion point, rotation, uniform scale and extrusion), reading on through
// the ATTRIB ... SEQEND entities of an insert with attributes; none, with a note, for an
// insert in rows and columns, another extrusion, or a non-uniform or zero scale.
std::optional<Shape> DecodeInsert(const DecodeContext& context, const RawEntity& entity,
                                  std::size_t sectionLine);

// Where a shape lands in the drawing.
struct Placement {
    const Transform& to;       // its coordinates to the drawing's
    const std::string& name;   // "HANDLE" ("line N" without), after the inserts': "2A/1F",
                               // bounded by kMaxDxfNameBytes (see ForEachDxfPolygon)
    const std::string& layer;  // its own, or the INSERT's for a shape on layer "0" in a block
    std::size_t line;          // its entity's, or that of the INSERT in the drawing it came by
};

// Whether a layer is read at all.
using LayerFilter = std::function<bool(const std::string& layer)>;
// Receives a shape (a loop or a segment, never an insert) where it lands.
using PlacedShapeSink = std::function<void(const Shape& shape, const Placement& at)>;

// The blocks of a drawing, and the expansion of their inserts.
class BlockTable {
public:
    explicit BlockTable(LayerFilter selected) : m_selected(std::move(selected)) {}

    // Reads the BLOCKS section, from the group after its name to its ENDSEC: BLOCK ... ENDBLK
    // each, `readEntity(first, shapes)` reading the entity a group 0 starts into the block's
    // shapes. A later block of the same name replaces an earlier one.
    using EntityReader = std::function<void(const Group& first, std::vector<Shape>& shapes)>;
    void ReadSection(GroupReader& groups, std::size_t sectionLine, const EntityReader& readEntity);

    // Hands a shape of the drawing (in its coordinates) to `sink` where its layer is selected,
    // or for an INSERT every shape its block brings, recursively. Fails for an insert of a block
    // not defined, a block that inserts itself, blocks nested deeper than kMaxDxfInsertDepth,
    // and inserts that make more than kMaxDxfExpanded entities in all.
    void Place(const GroupReader& groups, const Shape& shape, const PlacedShapeSink& sink);

    // Whether a name was cut to kMaxDxfNameBytes so far.
    bool CutAName() const { return m_cutAName; }

private:
    // A shape's name, and whether it was cut (the shapes inserted through it then take it as
    // it is).
    struct Name {
        std::string text;
        bool cut = false;
    };

    struct Block {
        std::string name;
        double baseX = 0.0, baseY = 0.0;
        std::vector<Shape> shapes;
    };

    void Place(const GroupReader& groups, const Shape& shape, const Transform& to,
               const Name& prefix, const std::string& insertLayer, int depth,
               std::optional<std::size_t> insertLine, const PlacedShapeSink& sink);
    Name NameOf(const Name& prefix, const std::string& id);
    void Expand(const GroupReader& groups, const Shape& insert, const Transform& to,
                const Name& name, const std::string& layer, int depth, std::size_t line,
                const PlacedShapeSink& sink);

    LayerFilter m_selected;
    std::map<std::string, Block> m_blocks;
    std::vector<std::string> m_inserting;  // the blocks being expanded, outermost first
    std::size_t m_expanded = 0;
    bool m_cutAName = false;
};

}  // namespace tamo::tool::dxf
