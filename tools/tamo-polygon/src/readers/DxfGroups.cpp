/*
 * Splits DXF text into groups and gathers groups into entities. Next takes two lines from
 * ReadLine, which works through a fixed buffer that Fill tops up from the stream, and decodes the
 * value where needed. ReadEntity collects groups until the next group 0 and pushes that one back
 * for the following call. Values stay text until NumberOf or IntegerOf is asked for them, so a
 * malformed number in a group that nobody reads raises no error.
 */
#include "readers/DxfGroups.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <utility>

#include "model/PlanPolygon.h"
#include "readers/DxfReader.h"
#include "text/DoubleFromChars.h"
#include "text/Text.h"

namespace tamo::tool::dxf {

// Touches only the bytes a to z, whatever the locale, so the bytes of multi-byte UTF-8 characters
// pass through unchanged.
std::string ToUpperAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return text;
}

std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

std::string Shown(const std::string& value) {
    std::string text = value.size() > 40 ? value.substr(0, 40) + "..." : value;
    return "\"" + PrintableText(text) + "\"";
}

// ---- groups -------------------------------------------------------------------------------------

GroupReader::GroupReader(std::istream& in, const std::string& source, const std::string& head)
    : m_in(in), m_source(source) {
    m_size = std::min(head.size(), m_buffer.size());
    std::memcpy(m_buffer.data(), head.data(), m_size);
    // The head serves as the first piece without going through Fill, so its decoding flag has to
    // be set here.
    m_pieceMayNeedDecoding = MayNeedDecoding(m_buffer.data(), m_size);
}

bool GroupReader::Next(Group& group) {
    // There is one slot: a second Push before the next Next would replace the first group. A
    // pushed group comes back with its line and its decoded value, so it is not decoded twice.
    if (m_pushed) {
        group = std::move(*m_pushed);
        m_pushed.reset();
        return true;
    }
    std::string codeLine;
    if (!ReadLine(codeLine)) {
        return false;
    }
    group.line = m_line;
    const std::string code = Trimmed(codeLine);
    int value = 0;
    const auto [end, error] = std::from_chars(code.data(), code.data() + code.size(), value);
    // The whole text must be used up, so "10x" is refused. So is "+10": from_chars takes no plus
    // sign, and none is stepped over here as NumberOf does.
    if (code.empty() || error != std::errc() || end != code.data() + code.size()) {
        Fail(m_line, "group code must be an integer, not " + Shown(codeLine));
    }
    if (value < -5 || value > 1071) {
        Fail(m_line, "group code " + code + " is out of range");
    }
    group.code = value;
    if (!ReadLine(group.value)) {
        Fail(m_line, "truncated: group code " + code + " without its value");
    }
    // The flag of the piece is the cheap test; the value itself is scanned only where that flag is
    // set.
    if (m_pieceMayNeedDecoding && MayNeedDecoding(group.value)) {
        m_text.Decode(group.value);
    }
    return true;
}

void GroupReader::NextInSection(Group& group, std::size_t sectionLine) {
    if (!Next(group)) {
        Fail(m_line, "truncated: the section begun at line " + std::to_string(sectionLine) +
                         " has no ENDSEC");
    }
}

RawEntity GroupReader::ReadEntity(const Group& first, std::size_t sectionLine) {
    RawEntity entity{Trimmed(first.value), first.line, {}};
    Group group;
    while (true) {
        NextInSection(group, sectionLine);
        if (group.code == 0) {
            // This group begins the next entity or ends the section, so the caller has to see it.
            Push(std::move(group));
            return entity;
        }
        // Tested before the group is added, so the memory one entity can take is bounded: two
        // groups for each of kMaxLoopVertices vertices, and 1000 more.
        if (entity.groups.size() >= 2 * kMaxLoopVertices + 1000) {
            FailAt(*this, entity, group.line, "more groups than a drawing's entity holds");
        }
        entity.groups.push_back(std::move(group));
    }
}

void GroupReader::Fail(std::size_t line, const std::string& why) const {
    throw InputError(m_source + ":" + std::to_string(line) + ": " + why);
}

// Inline (only Next calls it, here): lines are most of the reader's time, and a call for each
// costs it about 1 %.
inline bool GroupReader::ReadLine(std::string& line) {
    line.clear();
    bool any = false;
    while (true) {
        // A line may span several pieces: each turn appends what the buffer holds, and the loop
        // ends at a line feed or at the end of the input.
        if (m_pos == m_size) {
            // A line begun in a piece that may need decoding may need it in the next one too.
            const bool carried = any && m_pieceMayNeedDecoding;
            if (!Fill()) {
                if (any) {
                    // A last line without a line feed still counts as a line and is returned.
                    ++m_line;
                }
                break;
            }
            m_pieceMayNeedDecoding = m_pieceMayNeedDecoding || carried;
        }
        any = true;
        const char* start = m_buffer.data() + m_pos;
        const char* stop = static_cast<const char*>(std::memchr(start, '\n', m_size - m_pos));
        const std::size_t take = stop ? static_cast<std::size_t>(stop - start) : m_size - m_pos;
        // Tested before appending, so the line never grows past the limit. The line in progress is
        // m_line + 1, as m_line counts finished lines only.
        if (line.size() + take > kMaxDxfLineLength) {
            Fail(m_line + 1, "line longer than " + std::to_string(kMaxDxfLineLength) + " bytes");
        }
        line.append(start, take);
        m_pos += take;
        if (stop) {
            ++m_pos;
            ++m_line;
            break;
        }
    }
    // Done once the line is whole, since the carriage return may end one piece and its line feed
    // begin the next.
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    return any;
}

// Out of line: once a piece, and kept out of ReadLine, which is inlined into Next.
bool GroupReader::Fill() {
    // A short read leaves the stream failed but still delivers its bytes; the end shows here, on
    // the following call.
    if (!m_in) {
        return false;
    }
    m_in.read(m_buffer.data(), static_cast<std::streamsize>(m_buffer.size()));
    m_size = static_cast<std::size_t>(m_in.gcount());
    m_pos = 0;
    m_pieceMayNeedDecoding = MayNeedDecoding(m_buffer.data(), m_size);
    // Tells a read error from the plain end of the input, which sets only the eof and fail bits.
    if (m_in.bad()) {
        throw InputError(m_source + ": cannot read");
    }
    return m_size > 0;
}

bool IsSectionEnd(const Group& group) {
    return group.code == 0 && Trimmed(group.value) == "ENDSEC";
}

// ---- entities as read ---------------------------------------------------------------------------

std::string HandleOf(const RawEntity& entity) {
    for (const Group& group : entity.groups) {
        if (group.code == 5) {
            return Trimmed(group.value);
        }
    }
    return {};
}

std::string LayerOf(const RawEntity& entity) {
    for (const Group& group : entity.groups) {
        if (group.code == 8) {
            // Returned as written, without trimming, unlike the handle. An empty group 8 gives an
            // empty name, not "0".
            return group.value;
        }
    }
    return "0";
}

void FailAt(const GroupReader& reader, const RawEntity& entity, std::size_t line,
            const std::string& why) {
    const std::string handle = HandleOf(entity);
    reader.Fail(line, PrintableText(entity.type) +
                          (handle.empty() ? "" : " #" + PrintableText(handle)) + ": " + why);
}

// Where from_chars starts reading `text`: after a leading '+', which it does not take itself,
// unless another sign follows ("+-1" is no number, as from_chars refuses "--1").
namespace {
// "+5" is read from the 5, while "+-1" is left at its plus sign for from_chars to refuse. The
// pointer looks into the text, which must outlive its use.
const char* AfterPlus(const std::string& text) {
    const bool plus = !text.empty() && text[0] == '+' && (text.size() < 2 || text[1] != '-');
    return text.data() + (plus ? 1 : 0);
}
}  // namespace

double NumberOf(const GroupReader& reader, const RawEntity& entity, const Group& group) {
    const std::string text = Trimmed(group.value);
    const char* first = AfterPlus(text);
    const char* last = text.data() + text.size();
    double value = 0.0;
    const auto [end, error] = DoubleFromChars(first, last, value);
    // The number must fill the trimmed text, so "1.5mm" fails instead of being read as 1.5.
    if (text.empty() || error != std::errc() || end != last || !std::isfinite(value)) {
        FailAt(reader, entity, group.line,
               "group " + std::to_string(group.code) + " must be a finite number, not " +
                   Shown(group.value));
    }
    return value;
}

std::int64_t IntegerOf(const GroupReader& reader, const RawEntity& entity, const Group& group) {
    const std::string text = Trimmed(group.value);
    const char* first = AfterPlus(text);
    const char* last = text.data() + text.size();
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(first, last, value);
    // "3.0" fails too, as from_chars stops at the point, and so does a value beyond 64 bits.
    if (text.empty() || error != std::errc() || end != last) {
        FailAt(reader, entity, group.line,
               "group " + std::to_string(group.code) + " must be an integer, not " +
                   Shown(group.value));
    }
    return value;
}

}  // namespace tamo::tool::dxf
