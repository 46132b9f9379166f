#pragma once

#include <cstddef>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "model/PlanPolygon.h"
#include "readers/DeferredUnits.h"
#include "readers/InputText.h"
#include "readers/JsonValues.h"
#include "readers/Plan.h"

namespace tamo::tool::detail {

// What an object that is both formats, or neither, is told; DetectFormat says the same of a
// parsed document.
inline constexpr const char* kBothFormats =
    "both \"polygons\" (a plan) and a GeoJSON \"type\": the object can be only one";
inline constexpr const char* kNeitherFormat =
    "neither a plan (an object with \"polygons\") nor GeoJSON (an object with a GeoJSON "
    "\"type\")";

// Reads JSON from nlohmann's SAX events and refuses on the way what ParseJson refuses (depth,
// duplicate keys, each at its token). nlohmann gives the events no place, so the reader follows
// the tokens through the bytes the lexer has read: each event comes as the lexer reaches the end
// of its token (one byte further for a number), and the token starts after the previous one
// (only white space, ',' and ':' lie between, and they have no event), which is looked for only
// where a message needs it.
//
// With `whole`, it builds the document as nlohmann's own DOM parser does (a stack of the open
// arrays and objects, no recursion). Otherwise it builds only one unit at a time: an element of
// a plan's "polygons" or of a FeatureCollection's "features", handed on as soon as it closes, or
// a member of the top object; the rest (members that play no part) is checked and forgotten.
//
// Final, so that nlohmann's parser, which is handed a JsonReader*, calls the events directly:
// they come once a token.
class JsonReader final : public nlohmann::json_sax<Dom> {
public:
    JsonReader(InputText& text, const std::string& source, bool whole, const PolygonVisitor* visit,
               const NoteSink* note, const ReadOptions& options)
        : m_text(text),
          m_source(source),
          m_file(source, "", options.unitInMillimetres),
          m_whole(whole),
          m_visit(visit),
          m_note(note),
          m_options(options) {}

    // Reads the whole input: the document and what follows it.
    void Read();

    Dom& Document() { return m_document; }

    // For a streamed read, once Read has returned: the checks and polygons that need the whole
    // top object. Returns false where the input must be read again (see kMaxHeldFeatureBytes).
    bool FinishTop();

    // The input can be read again from its start, so features beyond the held bound need not
    // be refused (see kMaxHeldFeatureBytes).
    void AllowReadingAgain() { m_canReadAgain = true; }

    // A `whole` read of a unit cut from a larger document: its nesting there (UnitBytes), so
    // that the depth is refused where it would be in the whole.
    void SetDepth(std::size_t depth) { m_depth = depth; }

    // A streamed read hands the elements of a plan's "polygons" and of a FeatureCollection's
    // "features" to `defer` as cut-out units (DeferredUnits.h) rather than reading them, each
    // found by FindValueEnd; one it cannot vouch for is read here as before. Both must outlive
    // the reader.
    void DeferUnits(const DeferSink& defer, const std::shared_ptr<InputContext>& context) {
        m_defer = &defer;
        m_context = &context;
    }

    // For the second reading of an input: its format, found by the first one.
    void KnowCollection() { m_geoType = "FeatureCollection"; }

    // How an input goes on after its document: a streamed read (not `whole`) whose document is a
    // Feature or geometry on one line, followed by more lines, or led by a record separator
    // (0x1E), is a GeoJSON text sequence of which the document was the first record (see
    // readers/TextSequence.h). Read then stops after the document: the other records begin at
    // SequenceRest(), and FinishTop is not for them.
    enum class Sequence { kNone, kLines, kSeparators };
    Sequence SequenceFound() const { return m_sequence; }
    std::size_t SequenceRest() const { return m_sequenceRest; }
    // The line of the document's first byte, and its column.
    std::size_t DocumentLine() const { return m_documentLine; }
    // The document's top object as far as kept: the whole object for a Feature or a geometry.
    const Dom& Top() const { return m_top; }

    std::size_t Count() const { return m_count; }
    // The input is GeoJSON (its top object's type was read), not a plan.
    bool IsGeoJson() const { return !m_geoType.empty(); }

    [[noreturn]] void Fail(std::size_t offset, const std::string& why);

    bool null() override { return Begin(nullptr); }
    bool boolean(bool value) override { return Begin(value); }
    bool number_integer(number_integer_t value) override { return Begin(value); }
    bool number_unsigned(number_unsigned_t value) override { return Begin(value); }
    bool number_float(number_float_t value, const string_t&) override { return Begin(value); }
    bool string(string_t& value) override { return Begin(std::move(value)); }
    bool binary(binary_t&) override { return Begin(nullptr); }  // not in JSON text

    bool start_object(std::size_t) override { return Begin(Dom(Dom::value_t::object)); }
    bool start_array(std::size_t) override { return Begin(Dom(Dom::value_t::array)); }
    bool end_object() override { return End(); }
    bool end_array() override { return End(); }

    bool key(string_t& key) override;

    bool parse_error(std::size_t position, const std::string&,
                     const Dom::exception& error) override;

private:
    enum class Role {
        kBuild,     // an array or object kept as a value (in the document, a unit or the top)
        kSkip,      // checked, not kept
        kTop,       // the top object of a streamed read
        kPolygons,  // a plan's "polygons", its elements units
        kFeatures,  // a FeatureCollection's "features", its elements units
        kHeld,      // "features" of a top object whose format is not known yet
        kDeferred,  // a unit cut out for `defer`, its inside skipped by the lexer
    };
    enum class Unit { kNone, kTopMember, kPolygon, kFeature, kHeldFeature };

    struct Frame {
        Role role = Role::kSkip;
        Dom* value = nullptr;        // kBuild: where its items go
        bool completesUnit = false;  // kBuild: the unit is done when this closes
        std::set<std::string> keys;  // objects not kept as a value: the keys so far
        std::size_t items = 0;       // kPolygons, kFeatures, kHeld: the elements so far
    };

    // Moves to the token of the event being handled, whose end the lexer has just reached, and
    // lets the bytes before it go: no message needs them. Where it starts is only looked for
    // when a message needs it (Start).
    void NextToken(bool number) {
        m_text.Release(m_end);
        m_previousEnd = m_end;
        m_end = m_text.LexedTokenEnd(number);
    }

    // The first byte of the event's token.
    std::size_t Start() { return TokenStartAfter(m_previousEnd); }

    // The first byte of the token after the one that ends at `end`: only white space, ',' and
    // ':' lie between.
    std::size_t TokenStartAfter(std::size_t end);

    // A value begins (a scalar, or an array or object still empty): it goes where the reader
    // has reached.
    bool Begin(Dom&& value);
    bool End();
    void Push(Role role, Dom* value = nullptr, bool completesUnit = false);
    void BeginDocument(Dom&& value);
    // After the document: whether, and how, a text sequence goes on at `next` (its first byte
    // that is not white space).
    Sequence SequenceAfter(std::size_t next);
    void BeginTopMember(Dom&& value);
    void BeginUnit(Frame& open, Dom&& value);
    // Cuts the unit that has just begun out for `defer`; false where it is read here.
    bool DeferUnit(Role role);
    void UnitDone();
    void TopMemberDone();
    // A feature read before the format is known; see kMaxHeldFeatureBytes.
    void Hold();
    // Puts `value` into the open array, or into the open object under the last key. The open
    // values stay where they are while their own items are added, so the pointers to them hold.
    Dom* Put(Dom& parent, Dom&& value);

    InputText& m_text;
    const std::string& m_source;
    const Place m_file;
    const bool m_whole;
    const PolygonVisitor* m_visit;
    const NoteSink* m_note;
    const ReadOptions& m_options;

    Dom m_document;  // `whole` only
    std::vector<Frame> m_open;
    std::string m_key;
    std::size_t m_previousEnd = 0;  // of the token before the event's
    std::size_t m_end = 0;          // of the event's token

    // A streamed read: the top object's members that are kept, the format as far as known, and
    // the unit being built.
    Dom m_top = Dom::object();
    bool m_topIsObject = false;
    bool m_polygonsSeen = false;
    bool m_noPolygons = false;
    std::string m_geoType;  // a GeoJSON type of the top object, once read
    bool m_featuresSeen = false;
    Unit m_unit = Unit::kNone;
    std::string m_unitKey;
    std::size_t m_unitIndex = 0;
    std::size_t m_unitStart = 0;
    Dom m_value;
    std::vector<std::pair<std::size_t, Dom>> m_held;
    std::size_t m_heldBytes = 0;
    bool m_canReadAgain = false;
    bool m_readAgain = false;
    std::size_t m_count = 0;

    // A text sequence: whether a record separator led the input, what was found after the
    // document, and where the document began.
    std::size_t m_depth = 0;
    const DeferSink* m_defer = nullptr;
    const std::shared_ptr<InputContext>* m_context = nullptr;
    UnitStore m_store;
    UnitBytes m_deferred;     // the unit cut out, handed on when the lexer has skipped it
    std::size_t m_start = 0;  // of the bytes nlohmann reads: after a byte order mark, a separator
    bool m_separatorLed = false;
    Sequence m_sequence = Sequence::kNone;
    std::size_t m_sequenceRest = 0;
    std::size_t m_documentLine = 1;
};

}  // namespace tamo::tool::detail
