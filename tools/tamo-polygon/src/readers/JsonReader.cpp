#include "readers/JsonReader.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "readers/GeoJson.h"
#include "readers/PlanFormat.h"
#include "readers/TextSequence.h"
#include "readers/ValueEnd.h"
#include "text/DoubleFromChars.h"
#include "text/Text.h"

namespace tamo::tool::detail {
namespace {

// The iterator nlohmann reads through: a position in an InputText, equal to the end one once
// there is no byte at it. It is local to this file, and so are then the lexer that nlohmann
// instantiates over it and the parser over that: the compiler inlines the read of every byte
// into the lexer, which it does not for an iterator that other files could name.
class InputIterator {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = char;

    InputIterator() = default;
    InputIterator(InputText* text, std::size_t offset) : m_text(text), m_offset(offset) {}

    char operator*() const {
        if (m_offset == m_text->SkipFrom()) {
            m_offset = m_text->TakeSkip();
        }
        return static_cast<char>(m_text->Lex(m_offset));
    }
    InputIterator& operator++() {
        ++m_offset;
        return *this;
    }
    InputIterator operator++(int) {
        InputIterator before = *this;
        ++m_offset;
        return before;
    }
    bool operator==(const InputIterator& other) const { return AtEnd() == other.AtEnd(); }
    bool operator!=(const InputIterator& other) const { return !(*this == other); }

private:
    bool AtEnd() const { return m_text == nullptr || m_text->LexAtEnd(m_offset); }

    InputText* m_text = nullptr;
    mutable std::size_t m_offset = 0;  // moved on where the text skips bytes for the lexer
};

}  // namespace
}  // namespace tamo::tool::detail

NLOHMANN_JSON_NAMESPACE_BEGIN
namespace detail {

// The reader's lexer converts each number with std::from_chars (DoubleFromChars) rather than
// std::strtod: the same
// value (from_chars converts as strtod does in the C locale), found several times faster. What it
// does not take whole (beyond double's range, a locale's decimal comma) goes to strtod as before,
// so that an overflow still reads as infinite and is refused as a number beyond double's range.
// It is here, before the one use of this lexer (JsonReader::Read), as a specialization must be.
// (GCC wants the attribute nlohmann's own declaration has, which its header names by a macro it
// takes back at its end; clang counts the parameters of the specialization otherwise.)
template <>
#if defined(__GNUC__) && !defined(__clang__)
__attribute__((nonnull(2)))
#endif
inline void
lexer<tamo::tool::detail::Dom, iterator_input_adapter<tamo::tool::detail::InputIterator>>::strtof(
    double& f, const char* str, char** endptr) noexcept {
    const char* const end = str + std::strlen(str);
    const std::from_chars_result result = tamo::tool::DoubleFromChars(str, end, f);
    if (result.ec == std::errc() && result.ptr == end) {
        *endptr = const_cast<char*>(end);
        return;
    }
    f = std::strtod(str, endptr);
}

}  // namespace detail
NLOHMANN_JSON_NAMESPACE_END

namespace tamo::tool {

namespace detail {
namespace {

// What nlohmann says about the error, without its own prefix and position.
std::string ErrorDetail(const std::string& what) {
    std::size_t start = what.find("] ");
    start = start == std::string::npos ? 0 : start + 2;
    const std::size_t column = what.find("column ", start);
    if (column != std::string::npos) {
        const std::size_t colon = what.find(": ", column);
        if (colon != std::string::npos) {
            start = colon + 2;
        }
    }
    return PrintableText(what.substr(start));
}

bool IsJsonSpace(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

}  // namespace

void JsonReader::Read() {
    std::size_t& start = m_start;
    if (m_text.At(0) == 0xEF && m_text.At(1) == 0xBB && m_text.At(2) == 0xBF) {
        start = 3;  // nlohmann skips a byte order mark as well
    }
    if (!m_whole && m_text.At(start) == kRecordSeparator) {
        m_separatorLed = true;
        ++start;
    }
    m_end = start;
    // Not strict: nlohmann would take a NUL byte for the end of the text, so the reader
    // looks at what follows the document itself.
    Dom::sax_parse(InputIterator(&m_text, start), InputIterator(), this, Dom::input_format_t::json,
                   false);
    std::size_t rest = m_end;
    while (IsJsonSpace(m_text.At(rest))) {
        ++rest;
    }
    m_sequence = SequenceAfter(rest);
    if (m_sequence != Sequence::kNone) {
        return;
    }
    if (const int next = m_text.At(rest); next >= 0) {
        Fail(rest, next == 0 ? "malformed JSON: a NUL byte after the end of the document"
                             : "malformed JSON: text after the end of the document");
    }
}

JsonReader::Sequence JsonReader::SequenceAfter(std::size_t next) {
    const bool record = !m_whole && m_topIsObject && !m_polygonsSeen && !m_geoType.empty();
    const int byte = m_text.At(next);
    if (!record || (byte < 0 && !m_separatorLed)) {
        return Sequence::kNone;
    }
    if (m_separatorLed) {
        if (byte >= 0 && byte != kRecordSeparator) {
            return Sequence::kNone;
        }
        m_sequenceRest = next;
    } else {
        // One record a line: the document's line ends after it, and another line follows.
        const std::size_t lineEnd = m_text.Find('\n', m_end);
        if (lineEnd >= next || m_text.LineOf(m_end) != m_documentLine) {
            return Sequence::kNone;
        }
        m_sequenceRest = lineEnd + 1;
    }
    if (m_geoType == "FeatureCollection") {
        Fail(next, std::string("a FeatureCollection followed by more: ") + kSequenceRecords);
    }
    return m_separatorLed ? Sequence::kSeparators : Sequence::kLines;
}

bool JsonReader::FinishTop() {
    if (!m_topIsObject || (!m_polygonsSeen && m_geoType.empty())) {
        m_file.Fail(kNeitherFormat);
    }
    if (m_polygonsSeen) {
        CheckUnits(m_top, m_file);
        if (const auto polygons = m_top.find("polygons"); polygons != m_top.end()) {
            FailPolygonsNotArray(*polygons, m_file);
        }
        if (m_noPolygons) {
            FailNoPolygons(m_file);
        }
        return true;
    }
    if (m_geoType == "FeatureCollection") {
        if (!m_featuresSeen) {
            FailNoFeatures(m_file);
        }
        return !m_readAgain;
    }
    m_count += ForEachGeoJsonPolygon(m_top, m_file, *m_visit, *m_note, m_options.nameProperty);
    return true;
}

void JsonReader::Fail(std::size_t offset, const std::string& why) {
    throw InputError(m_source + ":" + m_text.LineAndColumn(offset) + ": " + why);
}

bool JsonReader::key(string_t& key) {
    NextToken(false);
    Frame& open = m_open.back();
    const bool repeated =
        open.role == Role::kBuild ? open.value->contains(key) : !open.keys.insert(key).second;
    if (repeated) {
        Fail(Start(), "duplicate key " + QuotedName(key) + " (a key may appear once in an object)");
    }
    if (open.role == Role::kTop && key == "polygons") {
        if (!m_geoType.empty()) {
            m_file.Fail(kBothFormats);
        }
        m_polygonsSeen = true;
        m_held.clear();
        CheckUnits(m_top, m_file);
    }
    m_key = std::move(key);
    return true;
}

bool JsonReader::parse_error(std::size_t position, const std::string&,
                             const Dom::exception& error) {
    // nlohmann counts from the first byte it was given.
    std::size_t offset =
        m_start + m_text.Skipped() + (position == 0 ? 0 : position - 1);  // the byte that broke
    if (error.id == 406) {
        // A number beyond double's range: nlohmann stops after it, so its place is that
        // of the next token.
        offset = TokenStartAfter(m_end);
    }
    Fail(offset, "malformed JSON: " + ErrorDetail(error.what()));
}

std::size_t JsonReader::TokenStartAfter(std::size_t end) {
    std::size_t i = end;
    for (int c = m_text.At(i); IsJsonSpace(c) || c == ',' || c == ':'; c = m_text.At(++i)) {
    }
    return i;
}

bool JsonReader::Begin(Dom&& value) {
    NextToken(value.is_number());
    const bool container = value.is_structured();
    if (container && m_open.size() + m_depth >= kMaxJsonDepth) {
        Fail(Start(), "nested deeper than " + std::to_string(kMaxJsonDepth) +
                          " levels of arrays and objects, the most the reader takes");
    }
    if (m_open.empty()) {
        BeginDocument(std::move(value));
        return true;
    }
    Frame& open = m_open.back();
    switch (open.role) {
        case Role::kBuild: {
            Dom* const put = Put(*open.value, std::move(value));
            if (container) {
                if (put->is_array()) {
                    // Most arrays kept are positions: room for both numbers at once.
                    put->get_ref<Dom::array_t&>().reserve(2);
                }
                Push(Role::kBuild, put);
            }
            return true;
        }
        case Role::kSkip:
        case Role::kDeferred:
            if (container) {
                Push(Role::kSkip);
            }
            return true;
        case Role::kTop:
            BeginTopMember(std::move(value));
            return true;
        case Role::kPolygons:
        case Role::kFeatures:
        case Role::kHeld:
            BeginUnit(open, std::move(value));
            return true;
    }
    return true;
}

bool JsonReader::End() {
    NextToken(false);
    Frame closed = std::move(m_open.back());
    m_open.pop_back();
    switch (closed.role) {
        case Role::kBuild:
            if (closed.completesUnit) {
                UnitDone();
            }
            break;
        case Role::kPolygons:
            // Said at the end, as it is no fault of a token.
            m_noPolygons = closed.items == 0;
            break;
        case Role::kFeatures:
        case Role::kHeld:
            m_featuresSeen = true;
            break;
        case Role::kDeferred:
            (*m_defer)(detail::DeferUnit(std::move(m_deferred), *m_context));
            m_deferred = UnitBytes();
            break;
        case Role::kSkip:
        case Role::kTop:
            break;
    }
    return true;
}

void JsonReader::Push(Role role, Dom* value, bool completesUnit) {
    Frame frame;
    frame.role = role;
    frame.value = value;
    frame.completesUnit = completesUnit;
    m_open.push_back(std::move(frame));
}

void JsonReader::BeginDocument(Dom&& value) {
    if (m_whole) {
        m_document = std::move(value);
        if (m_document.is_structured()) {
            Push(Role::kBuild, &m_document);
        }
        return;
    }
    m_documentLine = m_text.LineOf(Start());
    m_topIsObject = value.is_object();
    if (m_topIsObject) {
        Push(Role::kTop);
    } else if (value.is_array()) {
        Push(Role::kSkip);
    }
}

void JsonReader::BeginTopMember(Dom&& value) {
    const bool plan = m_polygonsSeen;
    const bool collection = m_geoType == "FeatureCollection";
    if (value.is_array() && m_key == "polygons") {
        Push(Role::kPolygons);
        return;
    }
    if (value.is_array() && m_key == "features") {
        Push(collection                                    ? Role::kFeatures
             : (plan || !m_geoType.empty() || m_readAgain) ? Role::kSkip
                                                           : Role::kHeld);
        return;
    }
    // A plan reads only "units" of the rest, a FeatureCollection nothing; "type" tells the
    // format whatever it is.
    if (m_key != "type" && m_key != "polygons" && m_key != "features" &&
        ((plan && m_key != "units") || collection)) {
        if (value.is_structured()) {
            Push(Role::kSkip);
        }
        return;
    }
    m_unit = Unit::kTopMember;
    m_unitKey = m_key;
    Dom& member = m_top[m_key];
    member = std::move(value);
    if (member.is_structured()) {
        Push(Role::kBuild, &member, true);
    } else {
        UnitDone();
    }
}

void JsonReader::BeginUnit(Frame& open, Dom&& value) {
    m_unit = open.role == Role::kPolygons   ? Unit::kPolygon
             : open.role == Role::kFeatures ? Unit::kFeature
                                            : Unit::kHeldFeature;
    m_unitIndex = open.items++;
    m_unitStart = Start();
    if (value.is_structured() && DeferUnit(open.role)) {
        m_unit = Unit::kNone;
        return;
    }
    m_value = std::move(value);
    if (m_value.is_structured()) {
        Push(Role::kBuild, &m_value, true);
    } else {
        UnitDone();
    }
}

bool JsonReader::DeferUnit(Role role) {
    if (m_defer == nullptr || role == Role::kHeld) {
        return false;
    }
    // The unit's opening byte is the one before m_end.
    const std::size_t close =
        FindValueEnd(m_text, m_end, static_cast<char>(m_text.At(m_end - 1)), kMaxDeferredBytes);
    if (close == kNoValueEnd) {
        return false;
    }
    const auto [line, column] = m_text.PositionOnward(m_unitStart);
    m_deferred.kind = role == Role::kPolygons ? UnitKind::kPlanPolygon : UnitKind::kFeature;
    m_deferred.size = close + 1 - m_unitStart;
    m_deferred.bytes = m_store.Keep(m_text.Ahead(m_unitStart).substr(0, m_deferred.size));
    m_deferred.line = line;
    m_deferred.column = column;
    m_deferred.depth = m_open.size();
    m_deferred.index = m_unitIndex;
    // The lexer goes on at the closing byte, as if the unit were empty.
    m_text.SkipForLexer(m_end, close);
    Push(Role::kDeferred);
    return true;
}

void JsonReader::UnitDone() {
    const Unit unit = m_unit;
    m_unit = Unit::kNone;
    switch (unit) {
        case Unit::kTopMember:
            TopMemberDone();
            return;
        case Unit::kPolygon:
            (*m_visit)(ReadPlanPolygon(m_value, m_unitIndex, m_file));
            ++m_count;
            break;
        case Unit::kFeature:
            m_count += VisitCollectionFeature(m_value, m_unitIndex, m_file, *m_visit, *m_note,
                                              m_options.nameProperty);
            break;
        case Unit::kHeldFeature:
            Hold();
            break;
        case Unit::kNone:
            break;
    }
    m_value = Dom();
}

void JsonReader::TopMemberDone() {
    if (m_unitKey == "units" && m_polygonsSeen) {
        CheckUnits(m_top, m_file);
    }
    if (m_unitKey != "type") {
        return;
    }
    const Dom& type = m_top["type"];
    if (!type.is_string() || GeoJsonTypes().count(type.get<std::string>()) == 0) {
        return;
    }
    if (m_polygonsSeen) {
        m_file.Fail(kBothFormats);
    }
    const bool again = m_geoType == "FeatureCollection";  // the second reading
    m_geoType = type.get<std::string>();
    if (m_geoType == "FeatureCollection" && !again) {
        for (auto& [index, feature] : m_held) {
            m_count += VisitCollectionFeature(feature, index, m_file, *m_visit, *m_note,
                                              m_options.nameProperty);
            feature = Dom();
        }
    }
    m_held.clear();
}

void JsonReader::Hold() {
    m_heldBytes += m_end - m_unitStart;
    if (m_heldBytes <= m_options.maxHeldFeatureBytes) {
        m_held.emplace_back(m_unitIndex, std::move(m_value));
        return;
    }
    if (!m_canReadAgain) {
        Fail(Start(),
             "the features run past " + std::to_string(m_options.maxHeldFeatureBytes) +
                 " bytes before the object's \"type\" says what they are; put \"type\" first, "
                 "or name a file that can be read twice");
    }
    // The rest of them is only checked now, and read on the second reading.
    m_held.clear();
    m_readAgain = true;
    m_featuresSeen = true;
    m_open.back().role = Role::kSkip;
}

Dom* JsonReader::Put(Dom& parent, Dom&& value) {
    if (parent.is_array()) {
        return &parent.emplace_back(std::move(value));
    }
    Dom& member = parent[m_key];
    member = std::move(value);
    return &member;
}

}  // namespace detail

nlohmann::json ParseJson(const std::string& text, const std::string& source) {
    std::size_t offset = 0;
    const ChunkedInput input = detail::TextInput(text, offset);
    detail::InputText chunks(input);
    detail::JsonReader reader(chunks, source, true, nullptr, nullptr, ReadOptions());
    reader.Read();
    return detail::Converted<nlohmann::json>(reader.Document());
}

}  // namespace tamo::tool
