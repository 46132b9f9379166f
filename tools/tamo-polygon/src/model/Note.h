#pragma once

#include <functional>
#include <string>

#include "model/MessageCodes.h"

namespace tamo::tool {

// One note about input that was read but not used, or about how it was read: its code (see
// MessageCodes.h), the input it is about, the place in it and what it says. A note reads as its
// line wherever only the words are wanted ("plan.geojson: feature 2: LineString skipped ..."),
// so that a sink of text takes notes unchanged.
struct Note {
    MessageCode code = MessageCode::kOptionNotUsed;
    std::string source;  // the input as named on the command line; empty for the report's own
    std::string place;   // "feature 2", "line 12: HATCH #3F", a polygon's name; empty: the input
    std::string text;

    // "SOURCE: PLACE: TEXT", the parts that are empty left out.
    std::string Line() const {
        std::string line = source;
        for (const std::string* part : {&place, &text}) {
            if (!part->empty()) {
                line += (line.empty() ? "" : ": ") + *part;
            }
        }
        return line;
    }
    // NOLINTNEXTLINE(google-explicit-constructor): a note is its line to a sink of text.
    operator std::string() const { return Line(); }
};

// Receives each note as it is made.
using NoteSink = std::function<void(const Note&)>;

}  // namespace tamo::tool
