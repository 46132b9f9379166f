#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <vector>

#include "io/Piece.h"
#include "readers/DxfCodePage.h"

// A DXF drawing as the text holds it: groups (a line with a code, a line with its value) and
// entities (a group 0 and the groups up to the next one), with the lines they came from.
namespace tamo::tool::dxf {

// `text` with ASCII letters in upper case (block names compare so).
std::string ToUpperAscii(std::string text);
// `text` without the spaces and tabs around it (padded codes and values).
std::string Trimmed(const std::string& text);
// A value for a message: short and on one line, in quotes.
std::string Shown(const std::string& value);

struct Group {
    int code = 0;
    std::string value;
    std::size_t line = 0;  // of the code
};

// An entity as read: its type (the group 0's value), the line of that group, its other groups.
struct RawEntity {
    std::string type;
    std::size_t line = 0;
    std::vector<Group> groups;
};

// Reads groups from a stream a buffer at a time, counting lines from 1, and refuses what no
// drawing holds (a line beyond kMaxDxfLineLength, a code that is no integer or beyond the codes
// DXF has, a code without its value) as InputError "SOURCE:LINE: why". Values come as UTF-8, by
// the rules of TextDecoder, settled once the header is read.
class GroupReader {
public:
    // `head`: bytes already taken from `in` (at most the buffer's size), read first. `source`
    // must outlive the reader.
    GroupReader(std::istream& in, const std::string& source, const std::string& head);

    // The next group; false at the end of the input (only where a code would start).
    bool Next(Group& group);
    // Hands the group back, so that the next Next gives it again.
    void Push(Group group) { m_pushed = std::move(group); }
    // The next group of the section begun at `sectionLine`; a missing one is a truncated file.
    void NextInSection(Group& group, std::size_t sectionLine);
    // Reads one entity: its type from `first` (a group 0) and its groups up to the next group 0,
    // which is handed back.
    RawEntity ReadEntity(const Group& first, std::size_t sectionLine);

    // How values are decoded from here on: by the header's $ACADVER and $DWGCODEPAGE.
    void SettleText(const std::string& acadver, const std::string& dwgcodepage) {
        m_text.Settle(acadver, dwgcodepage);
    }
    // The note about text replaced by U+FFFD; empty where none was.
    std::string TextNote() const { return m_text.Note(); }

    [[noreturn]] void Fail(std::size_t line, const std::string& why) const;

    const std::string& Source() const { return m_source; }
    std::size_t Line() const { return m_line; }

private:
    bool ReadLine(std::string& line);
    bool Fill();

    std::istream& m_in;
    const std::string& m_source;
    std::array<char, kPieceBytes> m_buffer{};
    std::size_t m_pos = 0;
    std::size_t m_size = 0;
    std::size_t m_line = 0;
    std::optional<Group> m_pushed;
    TextDecoder m_text;
    // Whether the piece in the buffer, or the piece before where a line runs on into this one,
    // holds a byte that may need decoding: values of plain ASCII pieces are not looked at again.
    bool m_pieceMayNeedDecoding = false;
};

// Whether the group ends a section (0 ENDSEC).
bool IsSectionEnd(const Group& group);

// The entity's handle (group 5), empty where it has none.
std::string HandleOf(const RawEntity& entity);
// The entity's layer (group 8), "0" where it names none.
std::string LayerOf(const RawEntity& entity);

// Throws InputError "SOURCE:LINE: TYPE #HANDLE: why" (without " #HANDLE" where it has none).
// Reads the entities of type `member` that follow `owner` (a POLYLINE's VERTEX, an INSERT's
// ATTRIB) up to its SEQEND, which is read too, handing each to `use(RawEntity&&)` in order.
// Anything else where a member or the SEQEND should be is refused as "`what` without SEQEND".
template <class Use>
void ForEachUntilSeqend(GroupReader& groups, const RawEntity& owner, std::size_t sectionLine,
                        const char* member, const std::string& what, Use&& use);

[[noreturn]] void FailAt(const GroupReader& reader, const RawEntity& entity, std::size_t line,
                         const std::string& why);
// The group's value as a finite number, or as an integer; anything else fails at the group.
double NumberOf(const GroupReader& reader, const RawEntity& entity, const Group& group);
std::int64_t IntegerOf(const GroupReader& reader, const RawEntity& entity, const Group& group);

template <class Use>
void ForEachUntilSeqend(GroupReader& groups, const RawEntity& owner, std::size_t sectionLine,
                        const char* member, const std::string& what, Use&& use) {
    Group group;
    while (true) {
        groups.NextInSection(group, sectionLine);
        const std::string word = Trimmed(group.value);
        if (word == "SEQEND") {
            groups.ReadEntity(group, sectionLine);
            return;
        }
        if (word != member) {
            FailAt(groups, owner, group.line,
                   what + " without SEQEND (found " + Shown(group.value) + ")");
        }
        use(groups.ReadEntity(group, sectionLine));
    }
}

}  // namespace tamo::tool::dxf
