#pragma once

#include <ostream>
#include <string>

#include "analysis/Analysis.h"

namespace tamo::tool {

// The loops as CSV (RFC 4180: fields with a comma, a quote or a line break in double quotes,
// quotes doubled, lines ended by CR LF), one row per loop in input order after a header that
// names each column with its unit:
//   source, polygon, name, layer, loop, role (outline or hole), closed (yes/no), vertices,
//   signed area (mm2), perimeter (mm), polygon net area (mm2), polygon edge length (mm),
//   problems (the loop's problems by code, ';' between: the faults of its shape, then the
//   library's warnings about it; one about the whole polygon on the polygon's first row)
// Numbers are written in full (as the JSON report writes them); a missing one (the area of an
// open loop) is an empty field. Names are the input's UTF-8 (invalid bytes as U+FFFD). Written
// as the polygons come; the stream is the output set's.
class LoopCsv {
public:
    // Writes the header.
    explicit LoopCsv(std::ostream& out);

    void Add(const PolygonReport& report);

private:
    std::ostream& m_out;
};

// `field` as one RFC 4180 field: as it is, or quoted where it holds a comma, a double quote, a
// carriage return or a line feed.
std::string CsvField(const std::string& field);

}  // namespace tamo::tool
