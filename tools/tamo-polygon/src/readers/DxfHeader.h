#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "readers/DxfGroups.h"

// What the reader takes from a drawing's HEADER section: its units and how its text is saved.
namespace tamo::tool::dxf {

struct DxfHeader {
    std::optional<std::int64_t> insunits;  // $INSUNITS as written; none where the header has none
    std::size_t insunitsLine = 0;          // of its group 70
    std::string acadver;                   // $ACADVER, empty where the header has none
    std::string dwgcodepage;               // $DWGCODEPAGE, the same
};

// Reads the header section begun at `sectionLine` up to its ENDSEC.
DxfHeader ReadHeader(GroupReader& groups, std::size_t sectionLine);

// Millimetres per drawing unit: those of `units` (an $INSUNITS code given by the caller, 0 for
// none) where given, else of the header's $INSUNITS, else 1 (missing or 0: unitless). Throws
// InputError at the header's line for an $INSUNITS the reader does not convert, unless `units`
// overrides it.
double MillimetresPerUnit(const GroupReader& groups, const DxfHeader& header, int units);

// The note the drawing's units deserve, empty for none: lengths taken as millimetres for want of
// $INSUNITS (missing, or 0) and of `units`, or `units` overriding a different $INSUNITS.
std::string UnitsNote(const DxfHeader& header, int units);

}  // namespace tamo::tool::dxf
