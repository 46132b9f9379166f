#pragma once

#include <cstddef>

#include "readers/InputText.h"

namespace tamo::tool::detail {

// Where the array or object whose opening byte (`open`, '[' or '{') lies just before `from`
// closes: the offset of its closing byte. A scan at memory speed that follows strings and their
// escapes and counts brackets, but parses nothing: what lies between may still be malformed,
// which a parser of those bytes finds at the same place as one of the whole input would, since
// the parser stops at the first fault and the bytes before it are the same.
//
// Returns kNoValueEnd where the scan cannot vouch for the end: the input ends first, a byte
// below 0x20 stands in a string (a line feed where a quote is missing), the bracket that brings
// the count back is not the counterpart of `open`, or the value runs past `limit` bytes. The
// caller then parses on from `from` itself, so that every fault is told as before. Reads the
// input as far as it scans; releases nothing.
inline constexpr std::size_t kNoValueEnd = static_cast<std::size_t>(-1);
std::size_t FindValueEnd(InputText& text, std::size_t from, char open, std::size_t limit);

}  // namespace tamo::tool::detail
