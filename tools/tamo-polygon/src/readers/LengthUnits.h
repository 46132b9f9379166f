#pragma once

#include <string>
#include <vector>

// The lengths the readers convert to millimetres: the units DXF's $INSUNITS names, by the short
// names the command line takes. The only list of them: $INSUNITS, --units and its help are read
// from it.
namespace tamo::tool {

struct LengthUnit {
    const char* name;    // as --units takes it: "mm", "in", "us-ft"
    int insunits;        // DXF's $INSUNITS code
    double millimetres;  // in one unit, by the unit's definition
};

// Every unit, in $INSUNITS order. Not here: 0 (unitless) and 18-20 (astronomical units, light
// years, parsecs: no plan's).
const std::vector<LengthUnit>& LengthUnits();

// The unit of that $INSUNITS code or that short name (compared exactly); null where there is none.
const LengthUnit* UnitOfInsunits(int insunits);
const LengthUnit* UnitNamed(const std::string& name);

// The short names, separated by `separator` ("mm, cm, m").
std::string UnitNames(const std::string& separator);

}  // namespace tamo::tool
