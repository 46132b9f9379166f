#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cli/Cli.h"
#include "readers/Plan.h"

namespace tamo::tool::testing {

namespace fs = std::filesystem;

// A folder of the test's own under the build tree, emptied when the test starts and left behind
// afterwards for a look at what the tool wrote.
inline fs::path ScratchDir() {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name) {
        if (c == '/') {
            c = '_';
        }
    }
    const fs::path dir = fs::path(TAMO_TEST_SCRATCH) / name;
    // Windows removes no folder that is a process's working folder, as a test may have made it.
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// An input that hands out `text` a piece of `piece` bytes per read, from `offset` on (which it
// advances): a reader must not care where the pieces end. Rewinding starts it again where
// `rewindable`; from `failAt` on, each read fails as a disk that gives up.
inline ChunkedInput Pieces(const std::string& text, std::size_t piece, std::size_t& offset,
                           bool rewindable, std::size_t failAt = std::string::npos) {
    ChunkedInput input;
    input.read = [&text, piece, &offset, failAt](char* buffer, std::size_t size) {
        if (offset >= failAt) {
            throw InputError("in: cannot read: Input/output error");
        }
        const std::size_t n = std::min({size, piece, text.size() - offset});
        text.copy(buffer, n, offset);
        offset += n;
        return n;
    };
    if (rewindable) {
        input.rewind = [&offset] {
            offset = 0;
            return true;
        };
    }
    return input;
}

inline void WriteFile(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// The lines the notes of a JSON report read as (as on stderr and the page): source, place and
// text, the ones that are null left out.
template <class Json>
std::vector<std::string> NoteLines(const Json& notes) {
    std::vector<std::string> lines;
    for (const auto& note : notes) {
        std::string line;
        for (const char* key : {"source", "place", "text"}) {
            if (note.at(key).is_string()) {
                line += (line.empty() ? "" : ": ") + note.at(key).template get<std::string>();
            }
        }
        lines.push_back(line);
    }
    return lines;
}

inline std::string ReadFile(const fs::path& path) {
    std::ifstream stream(path, std::ios::binary);
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
}

struct RunResult {
    int status = -1;
    std::string out;
    std::string err;
};

// The tool in process, with the given arguments and standard input.
inline RunResult RunInProcess(const std::vector<std::string>& args, const std::string& input = "",
                              bool showProgress = false) {
    std::istringstream in(input);
    std::ostringstream out;
    std::ostringstream err;
    RunResult result;
    result.status = Run(args, in, out, err, showProgress);
    result.out = out.str();
    result.err = err.str();
    return result;
}

}  // namespace tamo::tool::testing
