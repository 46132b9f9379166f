#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "readers/DxfGroups.h"

namespace tamo::tool::dxf {

// Reads the TABLES section begun at `sectionLine` (its name read) through its ENDSEC, handing
// the name (group 2, as written) of each entry of the LAYER table to `layer`, in the table's
// order; the other tables are passed over. Holds one entry at a time. Fails as GroupReader does
// for a truncated section.
void ReadLayerTable(GroupReader& groups, std::size_t sectionLine,
                    const std::function<void(const std::string& name)>& layer);

}  // namespace tamo::tool::dxf
