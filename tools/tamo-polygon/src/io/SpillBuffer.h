#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>

namespace tamo::tool {

// Bytes held for later, whatever their number: in memory up to kHeldInMemory, and from the
// write that would go beyond it all of them in an unnamed temporary file (in $TMPDIR, else /tmp,
// on POSIX; removed by the system when it is closed or the process ends), so that holding a large
// output costs no memory per byte. Every write is checked; the first failure is kept, and every
// later call answers false with its errno.
class SpillBuffer {
public:
    // The most that is held in memory before everything goes to the temporary file.
    static constexpr std::size_t kHeldInMemory = std::size_t{4} << 20;

    // Hands over one piece of what is held; false stops the reading back.
    using PieceUse = std::function<bool(const char* data, std::size_t size)>;

    SpillBuffer() = default;
    ~SpillBuffer();
    SpillBuffer(const SpillBuffer&) = delete;
    SpillBuffer& operator=(const SpillBuffer&) = delete;

    // Appends `size` bytes; false with errno set when the temporary file cannot be made or
    // written.
    bool Write(const char* data, std::size_t size);
    // Puts what the C library still buffers into the temporary file, so that a failed write
    // shows here rather than as a failed reading back; false with errno set.
    bool Flush();
    // The bytes written since the start or the last Clear.
    unsigned long long Size() const { return m_size; }
    // Hands everything held to `use`, in order: the part in memory as one piece, a spilled part
    // in pieces of at most kPieceBytes. False with errno set when the temporary file cannot be
    // read back (or `use` answered false, which leaves errno to `use`). Writing may go on
    // afterwards.
    bool ForEachPiece(const PieceUse& use);
    // Forgets everything held and any failure; the temporary file, if any, is closed and so
    // removed.
    void Clear();

private:
    bool Failed(int error);

    std::string m_memory;          // all that is held, while it fits in kHeldInMemory
    std::FILE* m_spill = nullptr;  // all that is held, once it does not
    unsigned long long m_size = 0;
    int m_error = 0;  // the first failure's errno
};

}  // namespace tamo::tool
