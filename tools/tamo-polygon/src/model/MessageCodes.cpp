/*
 * Keeps the fixed tables behind the message codes and answers lookups in them. A library warning
 * arrives as a function name and a text, which LibraryWarningCode turns into a code by searching
 * one table; KindOf then takes that code, or one the tool set itself, straight to its row in the
 * other table by using the enum value as an index. Both tables are built on first use and never
 * change afterwards, so references and pointers into them stay good while the program runs. A
 * lookup that finds no match ends at kLibraryWarning instead of failing.
 */
#include "model/MessageCodes.h"

#include <cstddef>

namespace tamo::tool {

namespace {

constexpr MessageSource kLibrary = MessageSource::kLibrary;
constexpr MessageSource kTool = MessageSource::kTool;

// A flat table, one row per code in the enum's order (MessageKinds checks the order once).
const std::vector<MessageKind>& Table() {
    // Each row gives code, name, source, worthALook and meaning, in the order MessageKind declares
    // them, so the bare true or false is worthALook. A new code needs its row at the same position
    // as in the enum. Were the row for kNoGeometry (index 7) left out, kSkippedGeometry would move
    // to 7, and KindOf would answer library-warning for kNoGeometry and every code after it.
    static const std::vector<MessageKind> table = {
        {MessageCode::kNarrowClosing, "narrow-closing", kLibrary, true,
         "the library does not close this open loop: closed, it would be no wider than 1 mm one "
         "way"},
        {MessageCode::kEmptyLoop, "empty-loop", kLibrary, true, "the loop has no curves"},
        {MessageCode::kMissingLoop, "missing-loop", kLibrary, true,
         "the platform gave no loop where the polygon counts one"},
        {MessageCode::kMissingCurve, "missing-curve", kLibrary, true,
         "the platform gave no curve where the loop counts one"},
        {MessageCode::kNoLongEdge, "no-long-edge", kLibrary, true,
         "no edge of the loop is longer than the smallest model size (0.001 mm), so it has no "
         "long-edge direction"},
        {MessageCode::kNoPolygon, "no-polygon", kLibrary, true,
         "the library was asked about no polygon"},
        {MessageCode::kLibraryWarning, "library-warning", kLibrary, true, "the library warned"},
        {MessageCode::kNoGeometry, "no-geometry", kTool, false,
         "a GeoJSON feature without geometry, skipped"},
        {MessageCode::kSkippedGeometry, "skipped-geometry", kTool, false,
         "a GeoJSON geometry other than Polygon and MultiPolygon, skipped"},
        {MessageCode::kLooksLikeDegrees, "looks-like-degrees", kTool, true,
         "GeoJSON coordinates that look like longitude and latitude in degrees, read as "
         "millimetres"},
        {MessageCode::kOptionNotUsed, "option-not-used", kTool, false,
         "an option that does not apply to this input"},
        {MessageCode::kUnmatchedLayer, "unmatched-layer", kTool, true,
         "a --layer pattern that selects no polygon"},
        {MessageCode::kDrawingUnits, "drawing-units", kTool, false,
         "the drawing's units: millimetres for want of $INSUNITS, or --units over it"},
        {MessageCode::kTextEncoding, "text-encoding", kTool, false,
         "how the drawing's text was decoded"},
        {MessageCode::kFacesRead, "faces-read", kTool, false, "SOLID and 3DFACE read as loops"},
        {MessageCode::kProjected, "projected", kTool, false,
         "tilted entities projected onto the plan (--flatten)"},
        {MessageCode::kHatchBoundaryTwice, "hatch-boundary-twice", kTool, false,
         "hatch boundaries also drawn as entities of their own, both kept"},
        {MessageCode::kNamesCut, "names-cut", kTool, false, "long names of handles cut"},
        {MessageCode::kCurvesApproximated, "curves-approximated", kTool, false,
         "curves approximated by circular arcs within the curve tolerance"},
        {MessageCode::kSkippedEntity, "skipped-entity", kTool, true,
         "an entity (or a hatch's boundary path) that draws an outline but was skipped"},
        {MessageCode::kNotRead, "not-read", kTool, false,
         "entities of types that draw no outline, not read"},
        {MessageCode::kPaperSpace, "paper-space", kTool, false, "entities in paper space, skipped"},
        {MessageCode::kNotDrawn, "not-drawn", kTool, false,
         "entities in blocks that no INSERT places"},
        {MessageCode::kNotNested, "not-nested", kTool, true,
         "a closed loop of no area or drawn twice, a polygon of its own"},
        {MessageCode::kNotesLeftOut, "notes-left-out", kTool, false,
         "notes beyond the report's bound, counted"},
        {MessageCode::kDanglingEdges, "dangling-edges", kTool, false,
         "pieces of linework that bound no region, and gaps bridged (--regions), counted"},
    };
    return table;
}

// The library's warnings by function and message. A message the library sends from several
// functions has one code.
struct LibraryWarning {
    // Both pointers refer to string literals, which live as long as the program, so a row owns
    // nothing and needs no cleanup.
    const char* function;
    const char* message;  // UTF-8
    MessageCode code;
};

// These names are data to compare with, not references to functions: the compiler doesn't check
// them, and changing one letter, even in an odd spelling, stops its rows from matching.
constexpr const char* kClosing = "tamo::TamoPolygonUtil::MakeCurveClosed";
constexpr const char* kTangent = "tamo::TamoPolygonUtil::GetFirstCurvetEndTangent";
constexpr const char* kLongEdge = "tamo::TamoPolygonUtil::GetLongEdgeDir";

// The function is part of the key because one text can mean different things: "pLoop" followed by
// the bytes for "is empty" gives kEmptyLoop from kTangent but kMissingLoop from GetLoopCurves.
const std::vector<LibraryWarning>& LibraryWarnings() {
    // The Chinese text is spelled as UTF-8 bytes, so matching doesn't depend on the encoding the
    // compiler assumes for the source. A hex escape takes in every hex digit that follows, which
    // is why the first message is split before "1mm": joined, \x8E would swallow the 1.
    static const std::vector<LibraryWarning> warnings = {
        {kClosing,
         "\xE7\xAA\x84\xE8\xBE\xB9\xE5\xB0\x8F\xE4\xBA\x8E"
         "1mm",  // 窄边小于1mm
         MessageCode::kNarrowClosing},
        {kClosing, "opLoop\xE6\x8C\x87\xE9\x92\x88\xE4\xB8\xBA\xE7\xA9\xBA",  // opLoop指针为空
         MessageCode::kEmptyLoop},
        // 第一个或最后一个曲线指针为空
        {kClosing,
         "\xE7\xAC\xAC\xE4\xB8\x80\xE4\xB8\xAA\xE6\x88\x96\xE6\x9C\x80\xE5\x90\x8E\xE4\xB8\x80"
         "\xE4\xB8\xAA\xE6\x9B\xB2\xE7\xBA\xBF\xE6\x8C\x87\xE9\x92\x88\xE4\xB8\xBA\xE7\xA9\xBA",
         MessageCode::kMissingCurve},
        {kTangent, "pLoop\xE4\xB8\xBA\xE7\xA9\xBA", MessageCode::kEmptyLoop},  // pLoop为空
        {kTangent, "pCurve\xE4\xB8\xBA\xE7\xA9\xBA", MessageCode::kMissingCurve},
        {kLongEdge, "item\xE4\xB8\xBA\xE7\xA9\xBA", MessageCode::kMissingCurve},
        {kLongEdge, "pMaxLenCurve\xE4\xB8\xBA\xE7\xA9\xBA", MessageCode::kNoLongEdge},
        {"tamo::TamoPolygonUtil::GetLoopCurves", "pIPolygon\xE4\xB8\xBA\xE7\xA9\xBA",
         MessageCode::kNoPolygon},
        {"tamo::TamoPolygonUtil::GetLoopCurves", "pLoop\xE4\xB8\xBA\xE7\xA9\xBA",
         MessageCode::kMissingLoop},
        {"tamo::TamoPolygonUtil::GetAllCurves", "pLoop\xE4\xB8\xBA\xE7\xA9\xBA",
         MessageCode::kMissingLoop},
        {"tamo::TamoPolygonUtil::TraverseAllCurves", "pLoop\xE4\xB8\xBA\xE7\xA9\xBA",
         MessageCode::kMissingLoop},
    };
    return warnings;
}

}  // namespace

const std::vector<MessageKind>& MessageKinds() {
    return Table();
}

// Constant time: the enum value is the index, so kEmptyLoop reads row 1, and the row's own code
// confirms the hit. The result refers into the static table and needs no copy.
const MessageKind& KindOf(MessageCode code) {
    const auto at = static_cast<std::size_t>(code);
    const std::vector<MessageKind>& table = Table();
    // The table is in the enum's order (MessageCodesTest holds it so); a row out of place is a
    // fault of this file, answered with the catch-all rather than a wrong code.
    if (at < table.size() && table[at].code == code) {
        return table[at];
    }
    // This index isn't compared with the row's code, so the fallback relies on the kLibraryWarning
    // row standing at its enum position, 6.
    return table[static_cast<std::size_t>(MessageCode::kLibraryWarning)];
}

// A linear search through a dozen or so rows. Both strings must match whole and byte for byte, so
// a message with a number or a space added counts as unknown.
MessageCode LibraryWarningCode(const std::string& function, const std::string& message) {
    for (const LibraryWarning& warning : LibraryWarnings()) {
        // The left sides are std::string, so == compares characters, not the addresses of the
        // literals.
        if (function == warning.function && message == warning.message) {
            return warning.code;
        }
    }
    // An unknown pair still gets a valid code, so a caller can pass the result to KindOf without a
    // check.
    return MessageCode::kLibraryWarning;
}

}  // namespace tamo::tool
