/*
 * Decodes INSERT entities, keeps the BLOCKS section in a table by name, and expands each insert
 * into shapes placed in the drawing. ReadSection has to fill the table before Place meets an
 * insert, because a block name not in the table fails. Place and Expand then call each other:
 * Place hands plain shapes to the sink, Expand composes the transform and name of each copy and
 * passes the block's parts back to Place. The count of expanded entities runs on over the whole
 * life of the table, while the stack of open blocks covers only the current path.
 */
#include "readers/DxfBlocks.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "TamoMaths/Elementary.h"
#include "readers/DxfReader.h"
#include "text/Text.h"

namespace tamo::tool::dxf {

namespace {

// What an INSERT's groups say.
struct InsertGroups {
    std::string block;
    // These values stand for groups the entity leaves out: a bare INSERT is unscaled, unturned and
    // at the origin.
    double x = 0.0, y = 0.0, sx = 1.0, sy = 1.0, rotation = 0.0;
    std::int64_t columns = 1, rows = 1;
    double columnSpacing = 0.0, rowSpacing = 0.0;
    bool attributes = false;
};

// A row or column count: DXF's 16-bit group, 0 read as the default 1.
std::int64_t ArrayCountOf(const GroupReader& groups, const RawEntity& entity, const Group& group,
                          const char* what) {
    const std::int64_t count = IntegerOf(groups, entity, group);
    if (count < 0 || count > kMaxDxfArrayCount) {
        FailAt(groups, entity, group.line,
               std::string(what) + " " + std::to_string(count) + " beyond 0 to " +
                   std::to_string(kMaxDxfArrayCount));
    }
    return count == 0 ? 1 : count;
}

// A flat switch, one case per group an INSERT has.
InsertGroups InsertGroupsOf(const GroupReader& groups, const RawEntity& entity) {
    InsertGroups insert;
    // A group that occurs twice overwrites the earlier value, so the last one counts.
    for (const Group& group : entity.groups) {
        switch (group.code) {
            case 2:
                // Upper case here and in ReadSection, so that an INSERT finds its block whatever
                // ASCII case either was written in.
                insert.block = ToUpperAscii(group.value);
                break;
            case 10:
                insert.x = NumberOf(groups, entity, group);
                break;
            case 20:
                insert.y = NumberOf(groups, entity, group);
                break;
            case 41:
                insert.sx = NumberOf(groups, entity, group);
                break;
            case 42:
                insert.sy = NumberOf(groups, entity, group);
                break;
            case 50:
                insert.rotation = NumberOf(groups, entity, group);
                break;
            case 66:
                insert.attributes = IntegerOf(groups, entity, group) != 0;
                break;
            case 44:
                insert.columnSpacing = NumberOf(groups, entity, group);
                break;
            case 45:
                insert.rowSpacing = NumberOf(groups, entity, group);
                break;
            case 70:
                insert.columns = ArrayCountOf(groups, entity, group, "column count");
                break;
            case 71:
                insert.rows = ArrayCountOf(groups, entity, group, "row count");
                break;
            default:
                break;
        }
    }
    return insert;
}

// Reads past the ATTRIB entities up to a SEQEND that follow an insert with attributes: text,
// not geometry.
void SkipAttributes(GroupReader& groups, const RawEntity& entity, std::size_t sectionLine) {
    ForEachUntilSeqend(groups, entity, sectionLine, "ATTRIB", "INSERT with attributes",
                       [](RawEntity&&) {});
}

}  // namespace

std::optional<Shape> DecodeInsert(const DecodeContext& context, const RawEntity& entity,
                                  std::size_t sectionLine) {
    const InsertGroups insert = InsertGroupsOf(context.groups, entity);
    // Read before any return below, so that an insert skipped for its extrusion or scale still
    // leaves the reader past its attributes.
    if (insert.attributes) {
        SkipAttributes(context.groups, entity, sectionLine);
    }
    const auto ocs = ExtrusionOf(context.groups, entity);
    if (!ocs) {
        context.Skip(entity, "extrusion out of the plan's plane");
        return std::nullopt;
    }
    // Uniform: the same magnitude both ways, to the last digits a writer rounds.
    const double sx = insert.sx;
    const double sy = insert.sy;
    // Only magnitudes are compared, so a mirroring pair such as -1 and 1 passes, while 2 and 2.1
    // differ by 0.1, more than 2e-9, and are skipped. Zero is tested on its own because two zero
    // scales would agree with each other; a zero sy alone fails the comparison.
    if (sx == 0.0 || std::fabs(std::fabs(sx) - std::fabs(sy)) > 1e-9 * std::fabs(sx)) {
        context.Skip(entity, "a non-uniform or zero scale (arcs would become ellipses)");
        return std::nullopt;
    }
    const double angle = insert.rotation * kPi / 180.0;
    const double cs = maths::Elementary::Cos(angle);
    const double sn = maths::Elementary::Sin(angle);
    Transform local;  // scale, then rotate, then move to the insertion point
    // With rotation 90 and both scales 2 this gives, up to rounding, a = 0, b = -2, c = 2, d = 0:
    // the block's (1, 0) lands 2 above the insertion point.
    local.a = cs * sx;
    local.b = -sn * sy;
    local.c = sn * sx;
    local.d = cs * sy;
    local.tx = insert.x;
    local.ty = insert.y;
    Shape shape;
    shape.kind = Shape::Kind::kInsert;
    shape.insert.block = insert.block;
    // The insertion point and rotation are given in the OCS, so the OCS mapping is applied last.
    shape.insert.transform = ocs->After(local);
    // The grid is rotated with the insert but not scaled, in its OCS.
    Insert& array = shape.insert;
    // Without a spacing the copies would coincide, so the count is not taken over, whatever group
    // 70 says; rows do the same with group 71.
    if (insert.columnSpacing != 0.0) {
        array.columns = insert.columns;
        ocs->Apply(cs * insert.columnSpacing, sn * insert.columnSpacing, array.columnStepX,
                   array.columnStepY);
    }
    if (insert.rowSpacing != 0.0) {
        array.rows = insert.rows;
        // Rows step along the turned y axis, columns along the turned x axis: at rotation 90, a
        // column spacing of 5 is the step (0, 5) and a row spacing of 3 the step (-3, 0), before
        // the OCS is applied.
        ocs->Apply(-sn * insert.rowSpacing, cs * insert.rowSpacing, array.rowStepX, array.rowStepY);
    }
    return shape;
}

void BlockTable::ReadSection(GroupReader& groups, std::size_t sectionLine,
                             const EntityReader& readEntity) {
    Group group;
    while (true) {
        groups.NextInSection(group, sectionLine);
        if (IsSectionEnd(group)) {
            return;
        }
        // Only a group 0 can start a block or end the section; other groups between blocks are
        // passed over.
        if (group.code != 0) {
            continue;
        }
        const std::string type = Trimmed(group.value);
        if (type != "BLOCK") {
            groups.Fail(group.line, "expected BLOCK or ENDSEC, not " + Shown(group.value));
        }
        RawEntity header = groups.ReadEntity(group, sectionLine);
        Block block;
        for (const Group& g : header.groups) {
            if (g.code == 2) {
                block.name = ToUpperAscii(g.value);
            } else if (g.code == 10) {
                block.baseX = NumberOf(groups, header, g);
            } else if (g.code == 20) {
                block.baseY = NumberOf(groups, header, g);
            }
        }
        // Called once the name is known and before the first entity is read, so that notes made by
        // readEntity are held for this block until EndBlock returns them.
        m_notes.BeginBlock(block.name);
        while (true) {
            groups.NextInSection(group, sectionLine);
            // The word is compared without a look at the group's code, so readEntity must consume
            // its whole entity and leave the reader before the next group 0.
            const std::string word = Trimmed(group.value);
            if (word == "ENDBLK") {
                groups.ReadEntity(group, sectionLine);
                break;
            }
            // Stops at the next BLOCK or ENDSEC, so that a block without an end cannot take in the
            // blocks after it.
            if (word == "ENDSEC" || word == "BLOCK") {
                FailAt(groups, header, group.line, "block " + Shown(block.name) + " has no ENDBLK");
            }
            readEntity(group, block.shapes);
        }
        block.notes = m_notes.EndBlock();
        // std::move is only a cast, so block.name is still whole when it serves as the key; the
        // move itself happens in the assignment.
        m_blocks[block.name] = std::move(block);
    }
}

void BlockTable::Place(const GroupReader& groups, const Shape& shape, const PlacedShapeSink& sink) {
    // The empty insert layer keeps a shape on "0" there, and the missing line lets the first
    // INSERT's own line be handed down to everything it brings.
    Place(groups, shape, Transform{}, Name{}, "", 0, std::nullopt, sink);
}

// `prefix` + "/" + `id` (or `id` alone), cut where longer than kMaxDxfNameBytes to its first
// bytes, on a whole UTF-8 character, and "..."; copies no more than it keeps, so that handles
// of any length through any depth of inserts cost a bounded name each.
BlockTable::Name BlockTable::NameOf(const Name& prefix, const std::string& id) {
    if (prefix.cut) {
        return prefix;
    }
    const std::string separator = prefix.text.empty() ? "" : "/";
    if (prefix.text.size() + separator.size() + id.size() <= kMaxDxfNameBytes) {
        return {prefix.text + separator + id, false};
    }
    constexpr std::size_t kept = kMaxDxfNameBytes - 3;
    std::string text = prefix.text.substr(0, kept) + separator;
    // A prefix of `kept` bytes or more makes text one byte longer than `kept` with its "/". The
    // min then keeps the unsigned subtraction from wrapping, nothing of id is added, and the
    // resize takes the "/" off again.
    text += id.substr(0, kept - std::min(kept, text.size()));
    text.resize(std::min(text.size(), kept));
    // Back to the lead byte of the last character; drop that character if it was cut short.
    std::size_t lead = text.size();
    while (lead > 0 && (static_cast<unsigned char>(text[lead - 1]) & 0xC0) == 0x80) {
        --lead;
    }
    if (lead > 0) {
        const unsigned char first = static_cast<unsigned char>(text[lead - 1]);
        // The lead byte tells the character's full length: text ending in E2 82 holds 2 of 3 bytes
        // and loses both, while E2 82 AC is complete and stays.
        const std::size_t length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
        if (text.size() - (lead - 1) < length) {
            text.resize(lead - 1);
        }
    }
    m_cutAName = true;
    return {text + "...", true};
}

// `to` maps the shape's coordinates to the drawing's, `prefix` names the inserts it came
// through, `insertLayer` is the insert's layer for layer "0".
void BlockTable::Place(const GroupReader& groups, const Shape& shape, const Transform& to,
                       const Name& prefix, const std::string& insertLayer, int depth,
                       std::optional<std::size_t> insertLine, const PlacedShapeSink& sink) {
    // insertLayer is already resolved by the level above, so "0" passes through nested inserts: in
    // a block inserted on layer A, an INSERT on "0" counts as on A, and so do the "0" shapes it
    // brings.
    const std::string& layer =
        (!insertLayer.empty() && shape.layer == "0") ? insertLayer : shape.layer;
    // An insert goes on whatever its own layer, since its block may hold shapes on layers that are
    // selected.
    if (shape.kind != Shape::Kind::kInsert && !m_selected(layer)) {
        return;
    }
    const std::string id =
        shape.handle.empty() ? "line " + std::to_string(shape.line) : shape.handle;
    const std::size_t line = insertLine.value_or(shape.line);
    if (shape.kind == Shape::Kind::kInsert) {
        Expand(groups, shape, to, Expansion{prefix, id, layer, depth, line}, sink);
        return;
    }
    const Name name = NameOf(prefix, id);
    // The name is local to this call and Placement only refers to it, so a sink that keeps it must
    // copy it.
    sink(shape, Placement{to, name.text, layer, line});
}

void BlockTable::Expand(const GroupReader& groups, const Shape& insert, const Transform& to,
                        const Expansion& at, const PlacedShapeSink& sink) {
    const auto found = m_blocks.find(insert.insert.block);
    if (found == m_blocks.end()) {
        FailAtShape(
            groups, insert.line, insert,
            "inserts block " + Shown(insert.insert.block) + ", which the drawing does not define");
    }
    // m_inserting holds only the blocks open on the current path: a block placed twice side by
    // side passes, while A holding B holding A fails at the inner insert of A.
    if (std::find(m_inserting.begin(), m_inserting.end(), insert.insert.block) !=
        m_inserting.end()) {
        FailAtShape(groups, insert.line, insert,
                    "block " + Shown(insert.insert.block) + " inserts itself");
    }
    // An INSERT in the drawing itself has depth 0, so exactly kMaxDxfInsertDepth levels are let
    // through.
    if (at.depth >= kMaxDxfInsertDepth) {
        FailAtShape(groups, insert.line, insert,
                    "blocks nested deeper than " + std::to_string(kMaxDxfInsertDepth));
    }
    const Block& block = found->second;
    if (block.notes) {
        m_notes.Release(*block.notes);
    }
    const Insert& array = insert.insert;
    // Both counts are at most kMaxDxfArrayCount: the product fits, and is counted before any
    // copy is made.
    const auto copies = static_cast<std::size_t>(array.rows * array.columns);
    // The loop over parts counts nothing for an empty block, so a huge grid of one is bounded
    // here. A grid of 3 by 4 of a block with 5 plain shapes counts 12 + 60 = 72.
    if (copies > 1) {
        CountExpanded(groups, copies, at);
    }
    Transform base;
    base.tx = -block.baseX;
    base.ty = -block.baseY;
    m_inserting.push_back(array.block);
    for (std::int64_t row = 0; row < array.rows; ++row) {
        for (std::int64_t column = 0; column < array.columns; ++column) {
            Transform copy = array.transform;
            const auto r = static_cast<double>(row);
            const auto c = static_cast<double>(column);
            // Added to the finished translation, so the insert's scale does not stretch the grid:
            // column step (5, 0) and row step (0, 3) move row 1, column 2 by (10, 3).
            copy.tx += c * array.columnStepX + r * array.rowStepX;
            copy.ty += c * array.columnStepY + r * array.rowStepY;
            // Applied from right to left: with base point (10, 0) and an unscaled insert at (100,
            // 50), the block's (12, 0) becomes (2, 0), then (102, 50), and then goes through `to`.
            const Transform inner = to.After(copy).After(base);
            const Name name =
                NameOf(at.prefix, copies == 1 ? at.id
                                              : at.id + "[" + std::to_string(row) + "," +
                                                    std::to_string(column) + "]");
            for (const Shape& part : block.shapes) {
                // Counted before Place looks at kind or layer, so nested inserts and shapes on
                // layers not selected count too.
                CountExpanded(groups, 1, at);
                Place(groups, part, inner, name, at.layer, at.depth + 1, at.line, sink);
            }
        }
    }
    m_inserting.pop_back();
}

// Fails, named by the INSERT in the drawing that the expansion started from, where `count`
// more entities would pass kMaxDxfExpanded.
void BlockTable::CountExpanded(const GroupReader& groups, std::size_t count, const Expansion& at) {
    // m_expanded grows only after this check and so stays within the limit: the subtraction cannot
    // wrap, where a sum with a large count might.
    if (count > kMaxDxfExpanded - m_expanded) {
        const std::string& names = at.prefix.text.empty() ? at.id : at.prefix.text;
        // Cuts at the first "/" or "[", so "2A[0,1]/1F" gives "2A". Where neither occurs,
        // find_first_of returns npos and the min takes the byte limit.
        const std::string outermost =
            names.substr(0, std::min(names.find_first_of("/["), kMaxDxfNameBytes));
        groups.Fail(at.line, "INSERT #" + PrintableText(outermost) + ": inserts make more than " +
                                 std::to_string(kMaxDxfExpanded) + " entities");
    }
    m_expanded += count;
}

}  // namespace tamo::tool::dxf
