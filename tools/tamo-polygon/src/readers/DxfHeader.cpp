/*
 * Collects the header variables the reader needs into a DxfHeader, then settles the drawing's
 * scale from it and the caller's unit code. MillimetresPerUnit and UnitsNote follow the same
 * precedence: the caller's code where it converts, then $INSUNITS, then millimetres. The two must
 * change together, or the note would describe a scale that was not used.
 */
#include "readers/DxfHeader.h"

#include "readers/LengthUnits.h"

namespace tamo::tool::dxf {

namespace {

// The range is checked while the code still has 64 bits: narrowed first, 4294967297 could become 1
// and pass for a unit.
const LengthUnit* HeaderUnit(const DxfHeader& header) {
    const std::int64_t code = header.insunits.value_or(0);
    return code < 1 || code > 1000 ? nullptr : UnitOfInsunits(static_cast<int>(code));
}

}  // namespace

DxfHeader ReadHeader(GroupReader& groups, std::size_t sectionLine) {
    DxfHeader header;
    const RawEntity entity{"HEADER", sectionLine, {}};
    std::string variable;
    Group group;
    while (true) {
        groups.NextInSection(group, sectionLine);
        if (IsSectionEnd(group)) {
            return header;
        }
        if (group.code == 9) {
            variable = Trimmed(group.value);
            continue;
        }
        if (variable == "$INSUNITS" && group.code == 70) {
            header.insunits = IntegerOf(groups, entity, group);
            header.insunitsLine = group.line;
        } else if (variable == "$ACADVER" && group.code == 1) {
            header.acadver = Trimmed(group.value);
        } else if (variable == "$DWGCODEPAGE" && group.code == 3) {
            header.dwgcodepage = Trimmed(group.value);
        }
        // A name serves only the first group after its group 9, so later groups of the same
        // variable match nothing.
        variable.clear();
    }
}

double MillimetresPerUnit(const GroupReader& groups, const DxfHeader& header, int units) {
    if (const LengthUnit* given = UnitOfInsunits(units)) {
        return given->millimetres;
    }
    if (!header.insunits || *header.insunits == 0) {
        return 1.0;
    }
    const LengthUnit* unit = HeaderUnit(header);
    if (!unit) {
        groups.Fail(header.insunitsLine, "$INSUNITS " + std::to_string(*header.insunits) +
                                             " is not a unit the reader converts");
    }
    return unit->millimetres;
}

std::string UnitsNote(const DxfHeader& header, int units) {
    const LengthUnit* given = UnitOfInsunits(units);
    if (!given) {
        if (!header.insunits) {
            return "no $INSUNITS in the header: lengths taken as millimetres (--units gives them)";
        }
        if (*header.insunits == 0) {
            return "$INSUNITS 0 (unitless): lengths taken as millimetres (--units gives them)";
        }
        // Here $INSUNITS is nonzero and sets the scale itself, or MillimetresPerUnit throws for
        // it, so no assumption needs a note.
        return {};
    }
    if (!header.insunits || *header.insunits == 0 || *header.insunits == given->insunits) {
        return {};
    }
    const LengthUnit* unit = HeaderUnit(header);
    return "--units " + std::string(given->name) + " overrides $INSUNITS " +
           std::to_string(*header.insunits) + " (" +
           (unit ? unit->name : "not a unit the reader converts") + ")";
}

}  // namespace tamo::tool::dxf
