#pragma once

#include <cstddef>
#include <functional>

namespace tamo::tool {

// An input read in pieces: `read` fills up to `size` bytes of `buffer` and returns how many, 0
// only at the end, and throws InputError where the input cannot be read; `rewind`, where given,
// starts the input again from its first byte and returns false where it cannot (a pipe).
struct ChunkedInput {
    std::function<std::size_t(char* buffer, std::size_t size)> read;
    std::function<bool()> rewind;
};

}  // namespace tamo::tool
