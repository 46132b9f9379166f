#pragma once

#include <string>
#include <vector>

// The stable codes of every message the tool passes on: the library's warnings and the tool's own
// notes. Scripts match the code, never the wording, so a code is never renamed or reused; new
// ones are only added. The table of them (MessageCodes.cpp) is the one place that names them,
// says what each means and whether it is worth a look; docs/report.md lists the same table
// (checked by ReportKeysTest).
namespace tamo::tool {

enum class MessageCode {
    // The library's warnings, told by the function that sent them and their text.
    kNarrowClosing,
    kEmptyLoop,
    kMissingLoop,
    kMissingCurve,
    kNoLongEdge,
    kNoPolygon,
    kLibraryWarning,  // a warning the table does not know (a newer library's)
    // The tool's notes, by where they are made.
    kNoGeometry,
    kSkippedGeometry,
    kLooksLikeDegrees,
    kOptionNotUsed,
    kUnmatchedLayer,
    kDrawingUnits,
    kTextEncoding,
    kFacesRead,
    kProjected,
    kHatchBoundaryTwice,
    kNamesCut,
    kCurvesApproximated,
    kSkippedEntity,
    kNotRead,
    kPaperSpace,
    kNotDrawn,
    kNotNested,
    kNotesLeftOut,
    kDanglingEdges,
};

// Who says it: the library (a warning) or the tool (a note).
enum class MessageSource { kLibrary, kTool };

struct MessageKind {
    MessageCode code;
    const char* name;  // the stable code, "narrow-closing"
    MessageSource source;
    // A problem a planner should act on (a loop refused, lost or not drawn), rather than a
    // statement of how the input was read or tidied that changes nothing visible.
    bool worthALook;
    // What it means, one plain sentence without the polygon; for a library warning the words
    // of its message for people, for a note the kind of note (the note's text says the rest).
    const char* meaning;
};

// Every code, in the order above.
const std::vector<MessageKind>& MessageKinds();
const MessageKind& KindOf(MessageCode code);
inline const char* CodeName(MessageCode code) {
    return KindOf(code).name;
}

// The code of a library warning, by the function that sent it and its message (UTF-8), as the
// platform's sink hands them on; kLibraryWarning for a pair the table does not know.
MessageCode LibraryWarningCode(const std::string& function, const std::string& message);

}  // namespace tamo::tool
