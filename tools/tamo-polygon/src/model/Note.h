#pragma once

#include <functional>
#include <string>
#include <utility>

#include "model/MessageCodes.h"

namespace tamo::tool {

// One note about input that was read but not used, or about how it was read: its code (see
// MessageCodes.h) and its line, which names the source and the place ("plan.geojson: feature 2:
// LineString skipped ..."). A note reads as its line wherever only the words are wanted, so that
// a sink of text takes notes unchanged.
struct Note {
    MessageCode code = MessageCode::kOptionNotUsed;
    std::string text;

    Note() = default;
    Note(MessageCode c, std::string line) : code(c), text(std::move(line)) {}
    // NOLINTNEXTLINE(google-explicit-constructor): a note is its line to a sink of text.
    operator const std::string&() const { return text; }
};

// Receives each note as it is made.
using NoteSink = std::function<void(const Note&)>;

}  // namespace tamo::tool
