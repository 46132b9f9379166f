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
#include "readers/DxfSkipNotes.h"
#include "readers/DxfTransform.h"

// Blocks and their inserts: a BLOCK holds shapes in coordinates of its own, each INSERT of it
// places them in the drawing (or in another block).
namespace tamo::tool::dxf {

// The shape of an INSERT: its block's name and the transform from the block's coordinates
// (moved by the insertion point, rotation, uniform scale and extrusion), in rows and columns
// (groups 70 and 71, 0 read as 1) the steps between copies (column spacing, group 44, and row
// spacing, group 45, rotated with the insert but not scaled, in its OCS), reading on through
// the ATTRIB ... SEQEND entities of an insert with attributes; none, with a note, for another
// extrusion, or a non-uniform or zero scale. Fails for a row or column count beyond 0 to
// kMaxDxfArrayCount.
std::optional<Shape> DecodeInsert(const DecodeContext& context, const RawEntity& entity,
                                  std::size_t sectionLine);

// Where a shape lands in the drawing.
struct Placement {
    const Transform& to;       // its coordinates to the drawing's
    const std::string& name;   // "HANDLE" ("line N" without), after the inserts': "2A/1F",
                               // an insert's copy in rows and columns "2A[ROW,COLUMN]/1F",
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
    // `notes` holds the skip notes of each block's entities until an INSERT first places it.
    BlockTable(LayerFilter selected, SkipNotes& notes)
        : m_selected(std::move(selected)), m_notes(notes) {}

    // Reads the BLOCKS section, from the group after its name to its ENDSEC: BLOCK ... ENDBLK
    // each, `readEntity(first, shapes)` reading the entity a group 0 starts into the block's
    // shapes. A later block of the same name replaces an earlier one.
    using EntityReader = std::function<void(const Group& first, std::vector<Shape>& shapes)>;
    void ReadSection(GroupReader& groups, std::size_t sectionLine, const EntityReader& readEntity);

    // Hands a shape of the drawing (in its coordinates) to `sink` where its layer is selected,
    // or for an INSERT every shape its block brings, recursively, for each copy of an insert in
    // rows and columns, row by row. The first placement of a block releases its held notes.
    // Fails for an insert of a block not defined, a block that inserts itself, blocks nested
    // deeper than kMaxDxfInsertDepth, and inserts that make more than kMaxDxfExpanded entities
    // in all (each copy of an insert in rows and columns counting as one, before its block's).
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
        HeldNotes* notes = nullptr;  // owned by the SkipNotes; none where it had nothing to say
    };

    // Where an insert's block lands and what its parts are named after.
    struct Expansion {
        const Name& prefix;
        const std::string& id;  // the insert's own
        const std::string& layer;
        int depth;
        std::size_t line;
    };

    void Place(const GroupReader& groups, const Shape& shape, const Transform& to,
               const Name& prefix, const std::string& insertLayer, int depth,
               std::optional<std::size_t> insertLine, const PlacedShapeSink& sink);
    Name NameOf(const Name& prefix, const std::string& id);
    void Expand(const GroupReader& groups, const Shape& insert, const Transform& to,
                const Expansion& at, const PlacedShapeSink& sink);
    void CountExpanded(const GroupReader& groups, std::size_t count, const Expansion& at);

    LayerFilter m_selected;
    SkipNotes& m_notes;
    std::map<std::string, Block> m_blocks;
    std::vector<std::string> m_inserting;  // the blocks being expanded, outermost first
    std::size_t m_expanded = 0;
    bool m_cutAName = false;
};

}  // namespace tamo::tool::dxf
