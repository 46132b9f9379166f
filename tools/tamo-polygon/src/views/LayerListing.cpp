/*
 * Gathers counts of layers, entities and polygons input by input, then renders them as text tables
 * or as indented JSON. BeginInput has to come first, since Drawing and the Define and Count calls
 * work on the last element of m_inputs. Drawing has to precede an input's polygons, because
 * CountPolygon puts them on layers only once that flag is set. Rows are found or made through
 * LayerNamed, and CountName bounds what one input may hold. Notes are kept for the whole listing,
 * not per input. Text and Json only read what was gathered.
 */
#include "views/LayerListing.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <utility>

#include "text/Text.h"
#include "views/JsonText.h"
#include "views/MessageText.h"
#include "views/NumberFormat.h"
#include "views/ReportRecord.h"

namespace tamo::tool {

namespace {

// Code points, which is what a terminal's columns come to for the names drawings hold.
std::size_t Columns(const std::string& text) {
    // In UTF-8 every byte after a character's first has the form 10xxxxxx, so leaving those out
    // counts each character once: the two bytes C3 A9 of an accented e make one column.
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0u) != 0x80u;
    }));
}

std::string PadRight(const std::string& text, std::size_t width) {
    // The min keeps the unsigned subtraction from wrapping: a text wider than `width` gets no
    // padding and is not cut.
    return text + std::string(width - std::min(width, Columns(text)), ' ');
}

std::string PadLeft(const std::string& text, std::size_t width) {
    return std::string(width - std::min(width, Columns(text)), ' ') + text;
}

// The table's columns after the layer's name, each right-aligned to its heading; the entities
// by type come last, since only they run long.
constexpr std::size_t kTableWidth = 80;
constexpr std::size_t kNarrowestEntities = 24;
constexpr std::array<const char*, 4> kNumberHeadings = {"polygons", "loops", "open", "skipped"};
const char* const kNotInTable = "*";

// "1 ARC, 4 LINE": the types in name order, broken between them onto lines of their own,
// indented to `column`, where a line would run past kTableWidth; "-" for none.
std::string EntitiesText(const std::map<std::string, std::size_t>& entities, std::size_t column) {
    if (entities.empty()) {
        return "-";
    }
    // Two guards: the inner min stops the unsigned subtraction from wrapping when `column` is past
    // 80, and the outer max keeps room for an item or so. Column 39 leaves 41; column 70 would
    // leave 10 and gets 24, so such lines run past 80.
    const std::size_t width =
        std::max(kNarrowestEntities, kTableWidth - std::min(kTableWidth, column));
    std::string text;
    std::size_t used = 0;
    for (auto type = entities.begin(); type != entities.end(); ++type) {
        // The comma belongs to the item, so it counts towards the width and stays at the end of a
        // line that is broken after it.
        std::string item = std::to_string(type->second) + " " + PrintableText(type->first);
        if (std::next(type) != entities.end()) {
            item += ",";
        }
        // The 1 is the space before the item. With a width of 24 and 20 used, "4 LINE," needs 28
        // and moves to a new line. An item wider than the whole width still goes on an empty line,
        // as `used` is 0 there.
        if (used > 0 && used + 1 + Columns(item) > width) {
            text += "\n" + std::string(column, ' ');
            used = 0;
        } else if (used > 0) {
            text += ' ';
            ++used;
        }
        text += item;
        used += Columns(item);
    }
    return text;
}

}  // namespace

void LayerListing::BeginInput(const std::string& source) {
    m_inputs.push_back(Input{});
    m_inputs.back().source = source;
}

void LayerListing::Drawing() {
    m_inputs.back().drawing = true;
}

void LayerListing::DefineLayer(const std::string& name) {
    LayerNamed(name).inLayerTable = true;
}

void LayerListing::CountEntity(const std::string& layer, const std::string& type, bool paperSpace,
                               bool skipped) {
    Input& input = m_inputs.back();
    // Returns before LayerNamed, so an entity in paper space neither adds a layer row nor counts
    // towards the name limit.
    if (paperSpace) {
        ++input.paperSpaceEntities;
        return;
    }
    Layer& row = LayerNamed(layer);
    // try_emplace leaves an existing count alone, so only a type new to this layer is charged to
    // the limit; the increment below serves both cases.
    const auto [count, added] = row.entities.try_emplace(type, 0);
    if (added) {
        CountName();
    }
    ++count->second;
    ++row.entityCount;
    ++input.entityCount;
    if (skipped) {
        ++row.skipped;
    }
}

void LayerListing::CountPolygon(const PlanPolygon& polygon) {
    Input& input = m_inputs.back();
    ++input.polygons;
    // A plan or GeoJSON keeps only its total; making rows for it would charge names for layers
    // that are not shown.
    if (!input.drawing) {
        return;
    }
    Layer& row = LayerNamed(polygon.layer);
    ++row.polygons;
    row.loops += polygon.loops.size();
    row.openLoops += static_cast<std::size_t>(std::count_if(
        polygon.loops.begin(), polygon.loops.end(), [](const PlanLoop& l) { return !l.closed; }));
}

void LayerListing::AddNote(const Note& note) {
    m_notes.Add(note);
}

// Finds the layer's row in the current input or appends one. The reference points into a vector,
// so it holds only until the next layer is added; the index stores positions, which stay right
// when the vector grows.
LayerListing::Layer& LayerListing::LayerNamed(const std::string& name) {
    Input& input = m_inputs.back();
    const auto found = input.index.find(name);
    if (found != input.index.end()) {
        return input.layers[found->second];
    }
    // Charged before anything is inserted, so when the limit throws, the index and the rows still
    // match.
    CountName();
    input.index.emplace(name, input.layers.size());
    input.layers.push_back(Layer{});
    input.layers.back().name = name;
    return input.layers.back();
}

void LayerListing::CountName() {
    Input& input = m_inputs.back();
    // Counts first and compares after: the 10,000th name is accepted and the next one throws.
    if (++input.names > kMaxListedNames) {
        throw InputError(input.source + ": more than " + std::to_string(kMaxListedNames) +
                         " layers and entity types to list");
    }
}

std::string LayerListing::Text() const {
    std::string text;
    for (const Input& input : m_inputs) {
        // Each input's text ends with a line break, so this one leaves an empty line between
        // inputs.
        if (!text.empty()) {
            text += '\n';
        }
        text += DrawingText(input);
    }
    // As the report shows them: once, in plain words with their code.
    for (const Note& note : m_notes.All()) {
        text += "note: " + NoteSentence(note) + '\n';
    }
    return text;
}

std::string LayerListing::DrawingText(const Input& input) {
    const std::string source = PrintableText(input.source);
    if (!input.drawing) {
        return source + ": a plan or GeoJSON, which has no layers; " +
               Counted(input.polygons, "polygon", "polygons") + "\n";
    }
    std::string text = source + ": " + Counted(input.layers.size(), "layer", "layers") + ", " +
                       Counted(input.entityCount, "entity", "entities") + " in model space";
    if (input.paperSpaceEntities > 0) {
        text += " (" + std::to_string(input.paperSpaceEntities) + " more in paper space, skipped)";
    }
    text += ", " + Counted(input.polygons, "polygon", "polygons") + "\n";

    bool unlisted = false;
    std::vector<std::string> names;
    std::size_t nameWidth = Columns("layer");
    for (const Layer& layer : input.layers) {
        // The mark is part of the name cell, so it is included in the column's width.
        names.push_back(PrintableText(layer.name) + (layer.inLayerTable ? "" : kNotInTable));
        unlisted = unlisted || !layer.inLayerTable;
        nameWidth = std::max(nameWidth, Columns(names.back()));
    }
    using Numbers = std::array<std::string, kNumberHeadings.size()>;
    std::vector<Numbers> numbers;
    // Widths start at zero and grow with the rows. A drawing without layers leaves them at zero,
    // and PadLeft then gives the headings at their own length.
    std::array<std::size_t, kNumberHeadings.size()> widths{};
    for (const Layer& layer : input.layers) {
        numbers.push_back({std::to_string(layer.polygons), std::to_string(layer.loops),
                           std::to_string(layer.openLoops), std::to_string(layer.skipped)});
        for (std::size_t c = 0; c < widths.size(); ++c) {
            widths[c] =
                std::max({widths[c], Columns(kNumberHeadings[c]), numbers.back()[c].size()});
        }
    }
    std::string heading = PadRight("layer", nameWidth);
    for (std::size_t c = 0; c < widths.size(); ++c) {
        heading += "  " + PadLeft(kNumberHeadings[c], widths[c]);
    }
    // The heading is padded to the same widths as the rows, so its length plus the two-space gap
    // is where the entities start in each of them. With names of up to five columns and short
    // numbers that is 5 + 10 + 7 + 6 + 9 + 2 = 39.
    const std::size_t entitiesColumn = Columns(heading) + 2;
    text += heading + "  entities\n";
    for (std::size_t i = 0; i < input.layers.size(); ++i) {
        std::string line = PadRight(names[i], nameWidth);
        for (std::size_t c = 0; c < widths.size(); ++c) {
            line += "  " + PadLeft(numbers[i][c], widths[c]);
        }
        text += line + "  " + EntitiesText(input.layers[i].entities, entitiesColumn) + "\n";
    }
    if (unlisted) {
        text += std::string(kNotInTable) + " not in the drawing's LAYER table\n";
    }
    return text;
}

// Names go in as they were read, without PrintableText; escaping is left to JsonText. Each
// OpenObject or OpenArray needs its own Close, in reverse order.
std::string LayerListing::Json(const std::string& version) const {
    std::string out;
    JsonText json(out, JsonLayout::kIndented);
    json.OpenObject();
    json.Member("tool", std::string("tamo-polygon"));
    json.Member("version", version);
    json.Key("inputs");
    json.OpenArray();
    for (const Input& input : m_inputs) {
        json.Element();
        json.OpenObject();
        json.Member("source", input.source);
        json.Member("format", std::string(input.drawing ? "dxf" : "json"));
        json.Member("polygons", input.polygons);
        json.Key("layers");
        // Null for both keys, so that an input's object has the same keys whatever its format. The
        // Close ends that object before `continue` skips the layers.
        if (!input.drawing) {
            json.Null();
            json.Key("paperSpaceEntities");
            json.Null();
            json.Close();
            continue;
        }
        json.OpenArray();
        for (const Layer& layer : input.layers) {
            json.Element();
            json.OpenObject();
            json.Member("name", layer.name);
            json.Member("inLayerTable", layer.inLayerTable);
            json.Member("entityCount", layer.entityCount);
            json.Key("entities");
            json.OpenArray();
            // The map gives the types in name order, so the output does not depend on the order in
            // which entities were read.
            for (const auto& [type, count] : layer.entities) {
                json.Element();
                json.OpenObject();
                json.Member("type", type);
                json.Member("count", count);
                json.Close();
            }
            json.Close();
            json.Member("polygons", layer.polygons);
            json.Member("loops", layer.loops);
            json.Member("openLoops", layer.openLoops);
            json.Member("skipped", layer.skipped);
            json.Close();
        }
        json.Close();
        json.Member("paperSpaceEntities", input.paperSpaceEntities);
        json.Close();
    }
    json.Close();
    json.Key("notes");
    json.OpenArray();
    for (const Note& note : m_notes.All()) {
        json.Element();
        AppendNote(json, note);
    }
    json.Close();
    json.Member("schemaVersion", kListingSchemaVersion);
    json.Close();
    return out + "\n";
}

}  // namespace tamo::tool
