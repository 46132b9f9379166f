// Standard input that cannot be read says so: the built program with its standard input closed
// or a folder, and the command line that names it twice.
#include <sys/wait.h>

#include <cstdlib>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "TestSupport.h"

namespace tamo::tool {
namespace {

using testing::ReadFile;
using testing::ScratchDir;
using testing::WriteFile;
namespace fs = std::filesystem;

const char* const kSquare =
    R"({"polygons": [{"loops": [{"vertices": [[0, 0], [10, 0], [10, 10], [0, 10]]}]}]})";

// The program through the shell, with `redirection` for its standard input.
testing::RunResult Tool(const std::string& args, const std::string& redirection,
                        const fs::path& dir) {
    const fs::path out = dir / "stdout.txt";
    const fs::path err = dir / "stderr.txt";
    const std::string command = "'" + std::string(TAMO_POLYGON_EXE) + "' " + args + " " +
                                redirection + " >'" + out.string() + "' 2>'" + err.string() + "'";
    const int status = std::system(command.c_str());
    testing::RunResult result;
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = ReadFile(out);
    result.err = ReadFile(err);
    return result;
}

TEST(StandardInputTest, AnUnreadableStandardInputIsAReadError) {
    const fs::path dir = ScratchDir();
    WriteFile(dir / "square.json", kSquare);
    struct Case {
        const char* what;
        std::string redirection;
        const char* message;
    };
    const Case cases[] = {
        {"closed", "<&-", "tamo-polygon: error: <stdin>: cannot read: Bad file descriptor\n"},
        {"a folder", "<'" + dir.string() + "'",
         "tamo-polygon: error: <stdin>: cannot read: Is a directory\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const testing::RunResult result = Tool("-", c.redirection, dir);
        EXPECT_EQ(result.status, kExitBadInput);
        EXPECT_EQ(result.err, c.message);
        EXPECT_EQ(result.out, "");
    }
    // An empty standard input is read well and is no JSON.
    const testing::RunResult empty = Tool("-", "</dev/null", dir);
    EXPECT_EQ(empty.status, kExitBadInput);
    EXPECT_THAT(empty.err, ::testing::HasSubstr("<stdin>:1:1: malformed JSON"));
    // And a good one gives the report.
    const testing::RunResult good = Tool("-", "<'" + (dir / "square.json").string() + "'", dir);
    EXPECT_EQ(good.status, kExitOk) << good.err;
}

TEST(StandardInputTest, StandardInputNamedTwiceIsRefusedBeforeReading) {
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"-", "-"}, {"-", "a.json", "-"}, {"--json", "-", "--", "-"}}) {
        const testing::RunResult result = testing::RunInProcess(args, kSquare);
        EXPECT_EQ(result.status, kExitBadInput);
        EXPECT_EQ(result.err,
                  "tamo-polygon: standard input ('-') can be read only once (try 'tamo-polygon "
                  "--help')\n");
        EXPECT_EQ(result.out, "");
    }
    EXPECT_EQ(testing::RunInProcess({"-"}, kSquare).status, kExitOk);
}

}  // namespace
}  // namespace tamo::tool
