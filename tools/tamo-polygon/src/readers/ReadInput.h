#pragma once

#include <cstddef>
#include <string>

#include "readers/DxfReader.h"
#include "readers/Plan.h"

namespace tamo::tool {

// How an input of any format is read: each reader takes its own part.
struct InputOptions {
    ReadOptions plan;  // plans and GeoJSON
    DxfOptions dxf;    // drawings; its joinTolerance is the caller's to set
};

// The first bytes of an input that tell its format (see DetectDxf).
inline constexpr std::size_t kFormatHeadBytes = 256;

// Tells the format of `input` from its first bytes, once, and reads it with the reader for that
// format, handing each polygon to `visit` and each note to `note` (which may be empty) as it is
// read. The reader sees the input from its first byte whether or not it can be rewound (a pipe,
// standard input), since the bytes looked at are served to it first.
//   - ASCII or binary DXF (DetectDxf): ForEachDxfPolygon, which refuses binary itself. Every
//     polygon carries its layer. A layer pattern that matches no polygon's layer is noted once
//     the drawing is read ("SOURCE: --layer "S-X*" matches no polygon's layer").
//   - JSON text: ReadPolygons, plan, GeoJSON or a GeoJSON text sequence (told apart there;
//     a sequence's records go to `defer` where it is given, see ReadPolygons). Their polygons have
//     no layer and keep the loops they were given, so the DXF options do not apply: layer patterns,
//     nesting, flattening or regions asked for are noted ("SOURCE: not DXF, so --layer is not used
//     ..."), and every polygon is read.
//   - neither: an input that does not start like JSON text ('{' or '[' after an optional UTF-8
//     byte order mark and white space) is refused, "SOURCE:LINE:COLUMN: not a plan, GeoJSON or
//     DXF file: it starts with "..."" at its first byte that is not white space (UTF-16 text
//     without a place); one that does, or that starts with a record separator (0x1E, a text
//     sequence), goes to ReadPolygons, whose errors say where.
// A gap asked for without regions bridges nothing in any format, and is noted once per input
// ("SOURCE: --gap bridges the linework of --regions only, so it is not used").
// Throws InputError as the reader does. Returns the number of polygons visited.
std::size_t ReadInput(const ChunkedInput& input, const std::string& source,
                      const InputOptions& options, const PolygonVisitor& visit,
                      const NoteSink& note, const DeferSink& defer = {});

}  // namespace tamo::tool
