#pragma once

#include <istream>
#include <ostream>

#include "cli/Options.h"

namespace tamo::tool {

// --list-layers: reads every input as a run does (its --layer, --nest and --name-property
// applied), analyses nothing, and writes the listing of their layers (views/LayerListing.h),
// its notes at its end (once, as the report has them: not on stderr as well), as JSON with
// --json, into -o FILE or onto `out` through the output set. The listing is written once every
// input has been read; a bad input writes none. Throws what a run throws (InputError, OutputError,
// WriteError).
void ListLayers(const Options& options, std::istream& in, std::ostream& out);

}  // namespace tamo::tool
