#pragma once

#include <istream>
#include <ostream>

#include "cli/Options.h"

namespace tamo::tool {

// --list-layers: reads every input as a run does (its --layer, --nest and --name-property
// applied, its notes on `err`), analyses nothing, and writes the listing of their layers
// (views/LayerListing.h), as JSON with --json, into -o FILE or onto `out` through the output
// set. The listing is written once every input has been read; a bad input writes none. Throws
// what a run throws (InputError, OutputError, WriteError).
void ListLayers(const Options& options, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace tamo::tool
