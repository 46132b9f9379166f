/*
 * Keeps one table of length units and answers from it by code, by name or with the list of names,
 * walking it in order. The table is built on the first call and lives until the program ends, so
 * the pointers handed out stay valid.
 */
#include "readers/LengthUnits.h"

namespace tamo::tool {

// The US survey rows follow from the foot, 1200000 / 3937 mm: a twelfth for the inch, three times
// for the yard, 5280 times for the mile.
const std::vector<LengthUnit>& LengthUnits() {
    // An inch is 25.4 mm exactly; a US survey foot 1200 / 3937 m.
    static const std::vector<LengthUnit> units = {
        {"in", 1, 25.4},
        {"ft", 2, 304.8},
        {"mi", 3, 1609344.0},
        {"mm", 4, 1.0},
        {"cm", 5, 10.0},
        {"m", 6, 1000.0},
        {"km", 7, 1e6},
        {"uin", 8, 25.4e-6},
        {"mil", 9, 25.4e-3},
        {"yd", 10, 914.4},
        {"angstrom", 11, 1e-7},
        {"nm", 12, 1e-6},
        {"um", 13, 1e-3},
        {"dm", 14, 100.0},
        {"dam", 15, 1e4},
        {"hm", 16, 1e5},
        {"Gm", 17, 1e12},
        {"us-ft", 21, 1200000.0 / 3937.0},
        {"us-in", 22, 100000.0 / 3937.0},
        {"us-yd", 23, 3600000.0 / 3937.0},
        {"us-mi", 24, 6336000000.0 / 3937.0},
    };
    return units;
}

const LengthUnit* UnitOfInsunits(int insunits) {
    for (const LengthUnit& unit : LengthUnits()) {
        if (unit.insunits == insunits) {
            return &unit;
        }
    }
    return nullptr;
}

const LengthUnit* UnitNamed(const std::string& name) {
    for (const LengthUnit& unit : LengthUnits()) {
        // Compares the characters, not the pointers; case counts, so "MM" finds nothing.
        if (name == unit.name) {
            return &unit;
        }
    }
    return nullptr;
}

std::string UnitNames(const std::string& separator) {
    std::string names;
    for (const LengthUnit& unit : LengthUnits()) {
        names += (names.empty() ? "" : separator) + unit.name;
    }
    return names;
}

}  // namespace tamo::tool
