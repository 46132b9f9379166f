#include "readers/DxfTables.h"

namespace tamo::tool::dxf {

namespace {

// The entry's first group 2 (a table's or an entry's name), empty where it has none.
const std::string* NameOf(const RawEntity& entry) {
    for (const Group& group : entry.groups) {
        if (group.code == 2) {
            return &group.value;
        }
    }
    return nullptr;
}

}  // namespace

void ReadLayerTable(GroupReader& groups, std::size_t sectionLine,
                    const std::function<void(const std::string& name)>& layer) {
    // The table the entries read belong to: "LAYER" from its TABLE up to its ENDTAB.
    bool inLayerTable = false;
    Group group;
    groups.NextInSection(group, sectionLine);
    while (!IsSectionEnd(group)) {
        if (group.code != 0) {
            groups.NextInSection(group, sectionLine);
            continue;
        }
        const RawEntity entry = groups.ReadEntity(group, sectionLine);
        const std::string* name = NameOf(entry);
        if (entry.type == "TABLE") {
            inLayerTable = name != nullptr && ToUpperAscii(Trimmed(*name)) == "LAYER";
        } else if (entry.type == "ENDTAB") {
            inLayerTable = false;
        } else if (inLayerTable && entry.type == "LAYER" && name != nullptr) {
            layer(*name);
        }
        groups.NextInSection(group, sectionLine);
    }
}

}  // namespace tamo::tool::dxf
