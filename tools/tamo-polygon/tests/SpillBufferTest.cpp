// SpillBuffer: what is written comes back whole and in order, from memory or from the temporary
// file beyond it, in pieces no larger than the tool's; a temporary file that cannot be made or
// written is reported with the system's reason, and by every call after it.
#include "io/SpillBuffer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#endif

#include <gtest/gtest.h>

#include "io/Piece.h"

namespace tamo::tool {
namespace {

// `size` bytes that tell their places apart: a piece lost, doubled or out of order shows.
std::string Numbered(std::size_t size) {
    std::string text;
    for (int i = 0; text.size() < size; ++i) {
        text += std::to_string(i) + (i % 7 == 0 ? "\n" : " ");
    }
    text.resize(size);
    return text;
}

struct ReadBack {
    bool done = false;
    std::string text;
    std::vector<std::size_t> pieces;  // their sizes
};

ReadBack ReadAll(SpillBuffer& buffer) {
    ReadBack back;
    back.done = buffer.ForEachPiece([&back](const char* data, std::size_t size) {
        back.text.append(data, size);
        back.pieces.push_back(size);
        return true;
    });
    return back;
}

TEST(SpillBufferTest, GivesBackEverythingWrittenInOrder) {
    constexpr std::size_t kMemory = SpillBuffer::kHeldInMemory;
    struct Case {
        const char* what;
        std::size_t size;
        std::size_t chunk;  // the size of each write
        bool inMemory;      // all of it fits in memory, so it comes back as one piece
    };
    const Case cases[] = {
        {"nothing", 0, 1, true},
        {"a few lines", 1000, 37, true},
        {"just what memory holds", kMemory, 4096, true},
        {"one byte beyond memory", kMemory + 1, 4096, false},
        {"three times memory in small writes", 3 * kMemory + 12345, 1000, false},
        {"one write larger than memory", 2 * kMemory + 7, 2 * kMemory + 7, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string content = Numbered(c.size);
        SpillBuffer buffer;
        for (std::size_t at = 0; at < content.size(); at += c.chunk) {
            const std::size_t size = std::min(c.chunk, content.size() - at);
            ASSERT_TRUE(buffer.Write(content.data() + at, size)) << std::strerror(errno);
        }
        EXPECT_EQ(buffer.Size(), content.size());
        ASSERT_TRUE(buffer.Flush());
        ReadBack back = ReadAll(buffer);
        ASSERT_TRUE(back.done) << std::strerror(errno);
        EXPECT_TRUE(back.text == content);
        if (c.inMemory) {
            EXPECT_EQ(back.pieces.size(), content.empty() ? 0u : 1u);
        } else {
            for (const std::size_t piece : back.pieces) {
                EXPECT_LE(piece, kPieceBytes);
            }
        }

        // Read back once, it takes more and gives back the whole again.
        const std::string more = Numbered(kPieceBytes + 3);
        ASSERT_TRUE(buffer.Write(more.data(), more.size()));
        back = ReadAll(buffer);
        ASSERT_TRUE(back.done);
        EXPECT_EQ(buffer.Size(), content.size() + more.size());
        EXPECT_TRUE(back.text == content + more);

        buffer.Clear();
        EXPECT_EQ(buffer.Size(), 0u);
        EXPECT_TRUE(ReadAll(buffer).text.empty());
    }
}

TEST(SpillBufferTest, AnAnswerOfFalseStopsTheReadingBack) {
    SpillBuffer buffer;
    const std::string content = Numbered(SpillBuffer::kHeldInMemory + 5 * kPieceBytes);
    ASSERT_TRUE(buffer.Write(content.data(), content.size()));
    int calls = 0;
    EXPECT_FALSE(buffer.ForEachPiece([&calls](const char*, std::size_t) { return ++calls < 2; }));
    EXPECT_EQ(calls, 2);
    // Still whole.
    EXPECT_TRUE(ReadAll(buffer).text == content);
}

#ifndef _WIN32

// Run in a child process (a death test), since the limits it sets are the whole process's: the
// memory part is written, then a write that needs the temporary file. The first call to fail
// must give `expected` as errno, and so must every call after it.
void WriteBeyondMemoryUnder(int resource, rlim_t limit, int expected) {
    std::signal(SIGXFSZ, SIG_IGN);  // a file over RLIMIT_FSIZE: EFBIG rather than the signal
    const rlimit cap{limit, limit};
    if (setrlimit(resource, &cap) != 0) {
        std::fprintf(stderr, "setrlimit: %s\n", std::strerror(errno));
        std::_Exit(3);
    }
    SpillBuffer buffer;
    const std::string memory(SpillBuffer::kHeldInMemory, 'm');
    if (!buffer.Write(memory.data(), memory.size())) {
        std::fprintf(stderr, "the memory part failed: %s\n", std::strerror(errno));
        std::_Exit(4);
    }
    const std::string beyond(kPieceBytes, 'b');
    errno = 0;
    const bool written = buffer.Write(beyond.data(), beyond.size()) && buffer.Flush();
    const int first = errno;
    const bool writtenAfter = buffer.Write("x", 1);
    const int afterWrite = errno;
    const bool flushedAfter = buffer.Flush();
    const int afterFlush = errno;
    const bool readBack = buffer.ForEachPiece([](const char*, std::size_t) { return true; });
    const int afterRead = errno;
    std::fprintf(stderr, "written %d (%s), then write %d (%s), flush %d (%s), read back %d (%s)\n",
                 written, std::strerror(first), writtenAfter, std::strerror(afterWrite),
                 flushedAfter, std::strerror(afterFlush), readBack, std::strerror(afterRead));
    const bool reported = !written && first == expected && !writtenAfter &&
                          afterWrite == expected && !flushedAfter && afterFlush == expected &&
                          !readBack && afterRead == expected;
    std::_Exit(reported ? 0 : 1);
}

TEST(SpillBufferTest, ATemporaryFileThatFailsIsReportedWithItsReason) {
    // The lowest free descriptor: with it as the limit, no file can be opened.
    const int lowestFree = dup(0);
    ASSERT_GE(lowestFree, 0);
    close(lowestFree);
    struct Case {
        const char* what;
        int resource;
        rlim_t limit;
        int expected;
    };
    const Case cases[] = {
        {"cannot be made (no descriptor left)", RLIMIT_NOFILE, static_cast<rlim_t>(lowestFree),
         EMFILE},
        {"cannot be written (over the file size limit)", RLIMIT_FSIZE, rlim_t{1} << 20, EFBIG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EXIT(WriteBeyondMemoryUnder(c.resource, c.limit, c.expected),
                    ::testing::ExitedWithCode(0), "");
    }
}

// The temporary file goes where temporary files are asked to go: $TMPDIR, made in a folder that
// then holds nothing, since the file has no name.
TEST(SpillBufferTest, TheTemporaryFileIsMadeInTmpdir) {
    const std::string content = Numbered(SpillBuffer::kHeldInMemory + 12345);
    const char* const old = std::getenv("TMPDIR");
    const std::string saved = old != nullptr ? old : "";
    char folder[] = "/tmp/tamo-spill-test-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string missing = std::string(folder) + "/missing";
    {
        setenv("TMPDIR", missing.c_str(), 1);
        SpillBuffer buffer;
        errno = 0;
        EXPECT_FALSE(buffer.Write(content.data(), content.size()));
        EXPECT_EQ(errno, ENOENT);
    }
    {
        setenv("TMPDIR", folder, 1);
        SpillBuffer buffer;
        ASSERT_TRUE(buffer.Write(content.data(), content.size()));
        const ReadBack back = ReadAll(buffer);
        EXPECT_TRUE(back.done);
        EXPECT_TRUE(back.text == content);
    }
    if (old != nullptr) {
        setenv("TMPDIR", saved.c_str(), 1);
    } else {
        unsetenv("TMPDIR");
    }
    EXPECT_EQ(rmdir(folder), 0);  // empty: the file was unlinked when it was made
}

#endif

}  // namespace
}  // namespace tamo::tool
