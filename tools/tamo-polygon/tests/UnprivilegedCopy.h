#pragma once

// The built program where the unprivileged user can start it. A build inside a folder that only
// its owner may enter (a home folder of mode 0700, say) cannot be started by anyone else, nor
// can its shared libraries be loaded; the tests that run the program as nobody therefore start
// a copy of it, with copies of the build's shared libraries, from a folder of mode 0755 under
// the temporary folder. POSIX only.
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace tamo::tool::testing {

constexpr uid_t kNobody = 65534;
constexpr gid_t kNoGroup = 65534;

// The first of `path`'s folders that `uid` (in group `gid` and no other) may not search, or
// `path` itself where it may not execute it; empty when it may start it. Reads the mode bits
// only: an access control list that grants more is not seen.
std::string FirstBarrierFor(const std::filesystem::path& path, uid_t uid, gid_t gid);

struct UnprivilegedCopy {
    std::filesystem::path program;
    // This process's environment with LD_LIBRARY_PATH naming the copies of the libraries first:
    // the program's own search path names the build's library folder, which may be out of reach.
    std::vector<std::string> environment;
    // Empty, or why nobody cannot start the copy (then the tests that need it cannot run).
    std::string problem;
};

// The copy for kNobody, made on the first call; its folder is removed when the process ends.
const UnprivilegedCopy& NobodysCopy();

}  // namespace tamo::tool::testing
