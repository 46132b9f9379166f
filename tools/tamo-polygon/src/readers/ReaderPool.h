#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <memory>
#include <new>
#include <vector>

// Under a sanitizer the reader's documents take their memory from the system's allocator, so
// that the sanitizer sees every use of it.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TAMO_READER_POOL_PASS_THROUGH 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TAMO_READER_POOL_PASS_THROUGH 1
#endif
#endif

namespace tamo::tool::detail {

#ifdef TAMO_READER_POOL_PASS_THROUGH
inline constexpr bool kPoolPassThrough = true;
#else
inline constexpr bool kPoolPassThrough = false;
#endif

// Memory for the reader's documents, which are made and let go of one unit (a feature, a plan's
// polygon) at a time: blocks freed on a thread are kept there, by size, for the next unit's,
// so that the many small arrays of positions cost no trip to the system's allocator. What is
// kept is the largest unit's document; the blocks go when the thread ends. A document is
// released on the thread that made it (the reader's are never handed to another thread).
//
// All of it is in this header: every array and string of a document comes through Take and
// Give, so they are inlined where the documents are built.
class ReaderPool {
public:
    void* Take(std::size_t bytes) {
        if (kPoolPassThrough || bytes > kLargest) {
            return ::operator new(bytes);
        }
        const std::size_t size = SizeClass(bytes);
        if (Free* const free = m_free[size / kGrain]) {
            m_free[size / kGrain] = free->next;
            return free;
        }
        if (m_left < size) {
            m_blocks.push_back(std::make_unique<Chunk[]>(kBlock / sizeof(Chunk)));
            m_next = reinterpret_cast<char*>(m_blocks.back().get());
            m_left = kBlock;
        }
        void* const taken = m_next;
        m_next += size;
        m_left -= size;
        return taken;
    }

    void Give(void* memory, std::size_t bytes) noexcept {
        if (kPoolPassThrough || bytes > kLargest) {
            ::operator delete(memory);
            return;
        }
        Free* const free = static_cast<Free*>(memory);
        free->next = m_free[SizeClass(bytes) / kGrain];
        m_free[SizeClass(bytes) / kGrain] = free;
    }

    static ReaderPool& OfThisThread() {
        thread_local ReaderPool pool;
        return pool;
    }

private:
    static constexpr std::size_t kGrain = 16;  // every size a multiple, so every block aligned
    static constexpr std::size_t kLargest = 512;
    static constexpr std::size_t kBlock = std::size_t{64} << 10;

    struct Free {
        Free* next;
    };
    struct alignas(kGrain) Chunk {
        unsigned char bytes[kGrain];
    };

    static std::size_t SizeClass(std::size_t bytes) {
        return std::max<std::size_t>(1, (bytes + kGrain - 1) / kGrain) * kGrain;
    }

    std::array<Free*, kLargest / kGrain + 1> m_free{};
    std::vector<std::unique_ptr<Chunk[]>> m_blocks;
    char* m_next = nullptr;
    std::size_t m_left = 0;
};

// The standard allocator interface over the pool of the thread that allocates.
template <class T>
struct ReaderAllocator {
    using value_type = T;

    ReaderAllocator() = default;
    template <class U>
    ReaderAllocator(const ReaderAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) {
        return static_cast<T*>(ReaderPool::OfThisThread().Take(n * sizeof(T)));
    }
    void deallocate(T* memory, std::size_t n) noexcept {
        ReaderPool::OfThisThread().Give(memory, n * sizeof(T));
    }

    friend bool operator==(const ReaderAllocator&, const ReaderAllocator&) { return true; }
    friend bool operator!=(const ReaderAllocator&, const ReaderAllocator&) { return false; }
};

}  // namespace tamo::tool::detail
