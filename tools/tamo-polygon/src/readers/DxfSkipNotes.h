#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "model/MessageCodes.h"
#include "readers/DxfGroups.h"

// What the reader says about the entities it does not draw, so that the notes speak of what the
// drawing shows: a skip note for an entity of the drawing goes out at once; one for an entity in
// a block is held with the block and goes out once, when an INSERT first places the block;
// entities that are not read at all, those in paper space, and those held by blocks that nothing
// places are told in one summary note each at the end of the drawing.
namespace tamo::tool::dxf {

// Entity types and how many of each, for a summary note.
class TypeCounts {
public:
    void Add(const std::string& type, std::size_t count = 1);
    void Add(const TypeCounts& other);
    std::size_t Total() const { return m_total; }
    // "SOLID 44, HATCH 12": the most frequent first, ties by type, at most kMaxDxfListedTypes
    // and then "N other types M" (types made up by a file cannot make a note grow without end).
    std::string Listed() const;

private:
    std::map<std::string, std::size_t> m_counts;
    std::size_t m_total = 0;
};

// The notes of one block's entities, held from its BLOCK until an INSERT first places it: the
// first kMaxDxfBlockNotes skip notes as they are written, the others counted by type.
struct HeldNotes {
    std::string block;  // its name
    // The place and text of each, in file order.
    std::vector<std::pair<std::string, std::string>> kept;
    TypeCounts skipped;  // every entity skipped, kept or not
    TypeCounts unkept;   // those beyond kept
    TypeCounts notRead;  // entities of types the reader does not read
    bool released = false;
};

// The skip notes of a drawing as it is read, and where each goes.
class SkipNotes {
public:
    // `out` receives the code, text and place of each note, to which it adds the source.
    using Out = std::function<void(MessageCode, const std::string& text, const std::string& place)>;
    explicit SkipNotes(Out out) : m_out(std::move(out)) {}

    // From a block's BLOCK to its ENDBLK, the notes of its entities are held; EndBlock gives
    // what was held for it (nullptr where it had nothing to say), owned here.
    void BeginBlock(const std::string& name);
    HeldNotes* EndBlock();

    // Around the decoding of each entity: an entity in paper space (group 67 = 1) is counted
    // for the paper-space summary (in a block: held as skipped "in paper space") and its own
    // skip notes dropped; an entity that was not decoded and had no skip note is counted as not
    // read.
    void BeginEntity(bool paperSpace);
    void EndEntity(const RawEntity& entity, bool decoded);

    // Notes "line N: TYPE #HANDLE: why, skipped", or holds it in the block being read.
    void Skip(const RawEntity& entity, const std::string& why);

    // The first time a block is placed: its held notes go out, then one note for those beyond
    // the bound; its unread entities join the drawing's count. Later calls do nothing.
    void Release(HeldNotes& held);

    // At the end of the drawing: the summary notes, "not read: ...", "paper space, skipped:
    // ..." and "not drawn: N entities in blocks no INSERT uses (...)", each where it has
    // anything to count.
    void Finish();

private:
    // The record of the block being read, made at its first note.
    HeldNotes& Block();
    void Hold(const std::string& type, std::string place, std::string text);

    Out m_out;
    std::deque<HeldNotes> m_held;  // a block's record is created by its first note
    bool m_inBlock = false;
    HeldNotes* m_block = nullptr;  // of the block being read, once it has one
    std::string m_blockName;
    bool m_quiet = false;  // the entity being decoded is in paper space
    bool m_noted = false;  // the entity being decoded had a skip note
    TypeCounts m_notRead;
    TypeCounts m_paperSpace;
};

}  // namespace tamo::tool::dxf
