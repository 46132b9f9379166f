#pragma once

#include <cstddef>

namespace tamo::tool {

// The size of the pieces in which the tool reads its inputs and writes its outputs: large enough
// that the cost of a system call is lost in it, small enough to stay in a core's cache.
inline constexpr std::size_t kPieceBytes = std::size_t{64} << 10;

}  // namespace tamo::tool
