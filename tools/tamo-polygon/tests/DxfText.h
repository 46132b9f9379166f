#pragma once

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "BrelMathInterface/Constants.h"
#include "readers/DxfReader.h"

// DXF drawings written inline, group by group, and what the reader makes of them: for the
// reader's tests.
namespace tamo::tool::testing {

struct Read {
    std::vector<PlanPolygon> polygons;
    std::vector<std::string> notes;
};

inline DxfOptions Options(bool nest = false, std::vector<std::string> layers = {}) {
    DxfOptions options;
    options.joinTolerance = brel::Constants::LENGTH_EPS;
    options.nest = nest;
    options.layers = std::move(layers);
    return options;
}

inline Read ReadText(const std::string& text, const DxfOptions& options = Options()) {
    Read read;
    std::istringstream in(text);
    ForEachDxfPolygon(
        in, "t.dxf", options, [&](PlanPolygon&& p) { read.polygons.push_back(std::move(p)); },
        [&](const std::string& note) { read.notes.push_back(note); });
    return read;
}

inline std::string ErrorOf(const std::string& text, const DxfOptions& options = Options()) {
    try {
        ReadText(text, options);
    } catch (const InputError& error) {
        return error.what();
    }
    return "(no error)";
}

// A drawing of the given ENTITIES section body (and BLOCKS body), groups as "code\nvalue\n".
inline std::string Drawing(const std::string& entities, const std::string& blocks = "",
                           const std::string& header =
                               "0\nSECTION\n2\nHEADER\n9\n$INSUNITS\n70\n4\n0\n"
                               "ENDSEC\n") {
    return header + (blocks.empty() ? "" : "0\nSECTION\n2\nBLOCKS\n" + blocks + "0\nENDSEC\n") +
           "0\nSECTION\n2\nENTITIES\n" + entities + "0\nENDSEC\n0\nEOF\n";
}

}  // namespace tamo::tool::testing
