#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "cli/Options.h"

namespace tamo::tool {

// Exit statuses of the tool.
inline constexpr int kExitOk = 0;             // done, warnings of the library included
inline constexpr int kExitInternalError = 1;  // the tool or the platform failed
inline constexpr int kExitBadInput = 2;       // bad options or input; no output file written
// A --layer pattern matched no layer of any drawing read (see LayerCheck); the outputs are
// written as for a run that went well.
inline constexpr int kExitUnmatchedLayer = 3;

std::string VersionText();

// The whole tool: reads every file, reports on every polygon, writes the report and the
// picture, and returns the exit status. Every problem ends as one line on `err`, never as an
// exception. `showProgress` asks for a progress line on `err`, meant for a terminal.
int Run(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
        std::ostream& err, bool showProgress);

}  // namespace tamo::tool
