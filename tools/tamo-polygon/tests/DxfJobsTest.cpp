#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "cli/Cli.h"

// A drawing read with any number of jobs writes what one job writes, byte for byte: its
// polygons, notes and faults come out in the drawing's order however the reading is shared out.
namespace tamo::tool {
namespace {

namespace fs = std::filesystem;
using testing::RunInProcess;
using testing::RunResult;

// The ways a drawing is read that hold state across its entities: chaining (the default),
// nesting, the arrangement of regions, projection, and a layer selection.
const std::vector<std::vector<std::string>> kReadings = {
    {}, {"--nest"}, {"--regions"}, {"--flatten"}, {"--layer", "0"}, {"--nest", "--flatten"},
};

std::vector<fs::path> Drawings() {
    std::vector<fs::path> drawings;
    for (const fs::path& dir :
         {fs::path(TAMO_DXF_TEST_DIR "/drawings"), fs::path(TAMO_EXAMPLES_DIR)}) {
        for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
            if (entry.path().extension() == ".dxf") {
                drawings.push_back(entry.path());
            }
        }
    }
    return drawings;
}

RunResult RunWithJobs(const std::vector<std::string>& reading, const std::string& jobs,
                      const std::string& path, const std::string& input = "") {
    std::vector<std::string> args = {"--json", "--jobs", jobs};
    args.insert(args.end(), reading.begin(), reading.end());
    args.push_back(path);
    return RunInProcess(args, input);
}

TEST(DxfJobsTest, EveryDrawingReadsTheSameWithAnyNumberOfJobs) {
    const std::vector<fs::path> drawings = Drawings();
    ASSERT_GE(drawings.size(), 20u);
    for (const fs::path& drawing : drawings) {
        for (const std::vector<std::string>& reading : kReadings) {
            SCOPED_TRACE(drawing.filename().string() + " " + ::testing::PrintToString(reading));
            const RunResult one = RunWithJobs(reading, "1", drawing.string());
            EXPECT_THAT(one.out, ::testing::HasSubstr("\"polygons\""));
            for (const char* jobs : {"2", "4", "8"}) {
                SCOPED_TRACE(jobs);
                const RunResult many = RunWithJobs(reading, jobs, drawing.string());
                EXPECT_EQ(many.status, one.status);
                EXPECT_EQ(many.out, one.out);
                EXPECT_EQ(many.err, one.err);
            }
        }
    }
}

// Many entities, then one whose number is no number: the fault names its line, and the report
// ends after the same polygons, whatever the jobs.
TEST(DxfJobsTest, AFaultLateInTheDrawingIsTheSameWithAnyNumberOfJobs) {
    std::string text = "0\nSECTION\n2\nENTITIES\n";
    const int lines = 3000;
    for (int i = 0; i < lines; ++i) {
        const std::string x = std::to_string(i * 10);
        // Closed polylines are handed on as they are read; lines wait for the chainer.
        text += i % 2 == 0 ? "0\nLWPOLYLINE\n5\n" + std::to_string(i + 100) +
                                 "\n8\nW\n90\n3\n70\n1\n10\n" + x + "\n20\n0\n10\n" + x +
                                 "\n20\n5\n10\n" + std::to_string(i * 10 + 5) + "\n20\n0\n"
                           : "0\nLINE\n8\nW\n10\n" + x + "\n20\n0\n11\n" + x + "\n21\n7\n";
    }
    const std::size_t faultLine =
        static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n') + 11);
    text += "0\nLINE\n5\nBAD\n8\nW\n10\n0\n20\n0\n11\nnot-a-number\n21\n1\n0\nENDSEC\n0\nEOF\n";
    const RunResult one = RunWithJobs({}, "1", "-", text);
    EXPECT_EQ(one.status, kExitBadInput);
    EXPECT_THAT(one.err, ::testing::HasSubstr("<stdin>:" + std::to_string(faultLine) +
                                              ": LINE #BAD: group 11 must be a finite number"));
    EXPECT_THAT(one.out, ::testing::HasSubstr("W #3098"));
    for (const char* jobs : {"2", "4", "8"}) {
        SCOPED_TRACE(jobs);
        const RunResult many = RunWithJobs({}, jobs, "-", text);
        EXPECT_EQ(many.status, one.status);
        EXPECT_EQ(many.out, one.out);
        EXPECT_EQ(many.err, one.err);
    }
}

}  // namespace
}  // namespace tamo::tool
