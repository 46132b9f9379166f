#pragma once

#include <atomic>
#include <utility>

namespace brel::standin {

// A value of type T shared between copies until one of them writes (implicit sharing, copy on
// write). Copying a SharedBlock copies a pointer and counts one more owner; Mutable() gives the
// writer a block of its own first, copying the value when other owners still hold it, so no copy
// ever sees another's writes. No block at all stands for a default-constructed T, so an empty
// value costs no allocation.
//
// Threads: distinct SharedBlocks that share one value may be read, copied, written and destroyed
// on any threads at once (the count is atomic; a writer that finds itself the only owner sees
// every other former owner's reads completed, by the acquire below). One SharedBlock is like any
// other object: no writes while another thread uses it.
template <class T>
class SharedBlock {
public:
    SharedBlock() noexcept = default;
    SharedBlock(const SharedBlock& other) noexcept : m_block(other.m_block) {
        if (m_block != nullptr) {
            m_block->owners.fetch_add(1, std::memory_order_relaxed);
        }
    }
    SharedBlock(SharedBlock&& other) noexcept : m_block(std::exchange(other.m_block, nullptr)) {}
    SharedBlock& operator=(SharedBlock other) noexcept {
        std::swap(m_block, other.m_block);
        return *this;
    }
    ~SharedBlock() { Release(); }

    // The value, for reading.
    const T& Read() const noexcept { return m_block != nullptr ? m_block->value : Empty(); }

    // The value, for writing: the one place where a shared value is copied (detached).
    T& Mutable() {
        if (m_block == nullptr) {
            m_block = new Block();
        } else if (m_block->owners.load(std::memory_order_acquire) != 1) {
            Block* own = new Block(m_block->value);
            Release();
            m_block = own;
        }
        return m_block->value;
    }

    // Whether both hold the very same value (a test's view of the sharing).
    bool SharesWith(const SharedBlock& other) const noexcept {
        return m_block != nullptr && m_block == other.m_block;
    }

private:
    struct Block {
        Block() = default;
        explicit Block(const T& copied) : value(copied) {}

        std::atomic<long> owners{1};
        T value;
    };

    static const T& Empty() noexcept {
        static const T empty{};
        return empty;
    }

    void Release() noexcept {
        // The last owner deletes; acq_rel so that every other owner's use happens before.
        if (m_block != nullptr && m_block->owners.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            delete m_block;
        }
        m_block = nullptr;
    }

    Block* m_block = nullptr;
};

}  // namespace brel::standin
