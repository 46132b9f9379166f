// OutputFile with content several times what it holds in memory: a replaced file receives it in
// its temporary as it is written, every other kind holds it (in memory, then in an unnamed
// temporary file) until Commit; either way the target is untouched before Commit and gets every
// byte after it.
#include "io/OutputFile.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <gtest/gtest.h>

#include "TestSupport.h"

namespace tamo::tool {
namespace {

using testing::ReadFile;
using testing::ScratchDir;
using testing::WriteFile;
namespace fs = std::filesystem;

// Three times what is held in memory, in lines of varying length.
std::string LargeContent() {
    std::string content;
    for (int i = 0; content.size() < 3 * SpillBuffer::kHeldInMemory; ++i) {
        content += "line " + std::to_string(i) + std::string(static_cast<std::size_t>(i % 97), 'x');
        content += '\n';
    }
    return content;
}

std::uintmax_t TemporariesSize(const fs::path& dir) {
    std::uintmax_t size = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().filename().string().rfind(".tamo-", 0) == 0) {
            size += entry.file_size();
        }
    }
    return size;
}

TEST(OutputFileTest, LargeContentArrivesWholeOnlyOnCommit) {
    enum class Setup { NewFile, RegularFile, HardLinkedFile, SymlinkToFile };
    struct Case {
        const char* what;
        Setup setup;
        bool streamedIntoTemporary;
    };
    const Case cases[] = {
        {"new file", Setup::NewFile, true},
        {"regular file", Setup::RegularFile, true},
        {"hard-linked file", Setup::HardLinkedFile, false},
        {"symlink to a file", Setup::SymlinkToFile, true},
    };
    const std::string content = LargeContent();
    const fs::path scratch = ScratchDir();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path dir = scratch / c.what;
        fs::create_directory(dir);
        const fs::path file = dir / "report.txt";
        fs::path named = file;
        if (c.setup != Setup::NewFile) {
            WriteFile(file, "old report");
        }
        if (c.setup == Setup::HardLinkedFile) {
            fs::create_hard_link(file, dir / "other-name.txt");
        }
        if (c.setup == Setup::SymlinkToFile) {
            named = dir / "link.txt";
            fs::create_symlink("report.txt", named);
        }

        for (const bool commit : {false, true}) {
            {
                OutputFile output(named.string(), named.string());
                output.Open();
                std::ostream& stream = output.Stream();
                for (std::size_t at = 0; at < content.size(); at += 100000) {
                    stream << content.substr(at, 100000);
                }
                ASSERT_TRUE(stream.good());
                // Before Commit the target is as it was; a replaced file's temporary already
                // holds nearly everything written (all but the stream's buffer).
                EXPECT_EQ(fs::exists(file) ? ReadFile(file) : "",
                          c.setup == Setup::NewFile ? "" : "old report");
                if (c.streamedIntoTemporary) {
                    EXPECT_GE(TemporariesSize(dir) + (std::uintmax_t{64} << 10), content.size());
                } else {
                    EXPECT_EQ(TemporariesSize(dir), 0u);
                }
                if (commit) {
                    output.Commit();
                }
            }
            EXPECT_EQ(TemporariesSize(dir), 0u);
            if (!commit) {
                EXPECT_EQ(fs::exists(file) ? ReadFile(file) : "",
                          c.setup == Setup::NewFile ? "" : "old report");
            }
        }
        EXPECT_TRUE(ReadFile(file) == content);
        if (c.setup == Setup::HardLinkedFile) {
            EXPECT_TRUE(ReadFile(dir / "other-name.txt") == content);
        }
        if (c.setup == Setup::SymlinkToFile) {
            EXPECT_TRUE(fs::is_symlink(named));
        }
    }
}

// A hard-linked file is written in place: over a longer old content it ends where the new
// content does, under both its names, and keeps its inode.
TEST(OutputFileTest, InPlaceWriteOverALongerFileLeavesNoOldTail) {
    const fs::path dir = ScratchDir();
    const fs::path file = dir / "report.txt";
    struct Case {
        const char* what;
        std::string content;
    };
    const Case cases[] = {
        {"short", "new report\n"},
        {"empty", ""},
        {"several pieces", LargeContent()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(dir / "other-name.txt");
        WriteFile(file, std::string(c.content.size() + 100000, 'o'));
        fs::create_hard_link(file, dir / "other-name.txt");
        struct stat before {};
        ASSERT_EQ(stat(file.c_str(), &before), 0);
        {
            OutputFile output(file.string(), file.string());
            output.Open();
            output.Stream() << c.content;
            output.Commit();
        }
        struct stat after {};
        ASSERT_EQ(stat(file.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(fs::file_size(file), c.content.size());
        EXPECT_TRUE(ReadFile(file) == c.content);
        EXPECT_TRUE(ReadFile(dir / "other-name.txt") == c.content);
    }
}

// SIGTERM part-way through the writing of a hard-linked file in place (sent after its first
// piece, from the writing itself): the signal waits until the file holds the whole new content,
// and then ends the process as it would have.
TEST(OutputFileTest, ASignalDuringAnInPlaceWriteLeavesTheWholeNewContent) {
    const std::string content = LargeContent();
    const fs::path dir = ScratchDir();
    const fs::path file = dir / "report.txt";
    WriteFile(file, std::string(content.size() / 2, 'o'));
    fs::create_hard_link(file, dir / "twin.txt");

    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        std::signal(SIGTERM, SIG_DFL);
        OutputFile::s_afterInPlacePiece = [] { kill(getpid(), SIGTERM); };
        OutputFile output(file.string(), file.string());
        output.Open();
        output.Stream() << content;
        output.Commit();
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << status;
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_TRUE(ReadFile(dir / "twin.txt") == content);
}

}  // namespace
}  // namespace tamo::tool
