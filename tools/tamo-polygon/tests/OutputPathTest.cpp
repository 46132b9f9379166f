// The built program writing its outputs onto every kind of path a user may give: what is
// replaced, what is written in place, what is refused, and what a failed write or a signal
// leaves behind. The program is started directly (fork and exec), so that each test decides
// its standard descriptors, its signals and, as root, its user.
#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <functional>
#include <set>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "UnprivilegedCopy.h"

namespace tamo::tool {
namespace {

using ::testing::HasSubstr;
using testing::kNobody;
using testing::kNoGroup;
using testing::NobodysCopy;
using testing::ReadFile;
using testing::ScratchDir;
using testing::WriteFile;
namespace fs = std::filesystem;

const char* const kPlan =
    R"({"polygons": [{"name": "c", "loops": [{"vertices": [[0, 0], [400, 0], [400, 400], [0, 400]]}]}]})";

// How the program's standard output is set up.
enum class Stdout {
    File,        // stdout.txt in the folder
    Full,        // /dev/full: every write fails with ENOSPC
    Closed,      // no descriptor 1 at all
    BrokenPipe,  // a pipe whose read end is closed, SIGPIPE ignored: every write fails with EPIPE
    BrokenPipeSignalled,  // the same with SIGPIPE as it normally is: the first write ends the run
};

struct Launch {
    Launch(std::vector<std::string> args, Stdout out = Stdout::File, std::string in = "",
           bool asNobody = false)
        : args(std::move(args)), out(out), in(std::move(in)), asNobody(asNobody) {}

    std::vector<std::string> args;  // after the program's name; relative to the folder
    Stdout out;
    std::string in;            // a file of the folder as standard input; empty: /dev/null
    bool asNobody;             // run as the unprivileged user, from NobodysCopy() (only as root)
    rlim_t memoryLimit = 0;    // RLIMIT_AS in bytes; 0: none
    rlim_t fileSizeLimit = 0;  // RLIMIT_FSIZE in bytes, SIGXFSZ ignored (writes fail); 0: none
};

// The words as exec takes them: pointers into `words`, then a null pointer.
std::vector<char*> NullTerminated(std::vector<std::string>& words) {
    std::vector<char*> pointers;
    for (std::string& word : words) {
        pointers.push_back(word.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

// Ends the forked child before or instead of the program, saying why on its standard error
// (stderr.txt), which the row's check shows. Async-signal-safe.
[[noreturn]] void ExitFromChild(int status, const char* why) {
    for (const char* text : {"OutputPathTest: ", why, "\n"}) {
        if (write(2, text, std::strlen(text)) < 0) {
            break;
        }
    }
    _exit(status);
}

// Starts the program in `dir`; stderr goes to stderr.txt there.
pid_t Start(const Launch& launch, const fs::path& dir) {
    std::vector<std::string> words = {launch.asNobody ? NobodysCopy().program.string()
                                                      : std::string(TAMO_POLYGON_EXE)};
    words.insert(words.end(), launch.args.begin(), launch.args.end());
    std::vector<std::string> nobodysEnvironment;
    if (launch.asNobody) {
        nobodysEnvironment = NobodysCopy().environment;
    }
    const std::vector<char*> argv = NullTerminated(words);
    const std::vector<char*> nobodysEnvp = NullTerminated(nobodysEnvironment);
    const std::string in = launch.in.empty() ? "/dev/null" : (dir / launch.in).string();
    const std::string out = (dir / "stdout.txt").string();
    const std::string err = (dir / "stderr.txt").string();
    int pipeEnds[2] = {-1, -1};
    if (launch.out == Stdout::BrokenPipe || launch.out == Stdout::BrokenPipeSignalled) {
        EXPECT_EQ(pipe(pipeEnds), 0);
        close(pipeEnds[0]);
    }
    const pid_t pid = fork();
    if (pid == 0) {
        // Only async-signal-safe calls from here to exec.
        const int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        const int inFd = open(in.c_str(), O_RDONLY);
        if (chdir(dir.c_str()) != 0 || errFd < 0 || inFd < 0) {
            _exit(126);
        }
        dup2(inFd, 0);
        dup2(errFd, 2);
        switch (launch.out) {
            case Stdout::File:
                dup2(open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666), 1);
                break;
            case Stdout::Full:
                dup2(open("/dev/full", O_WRONLY), 1);
                break;
            case Stdout::Closed:
                close(1);
                break;
            case Stdout::BrokenPipe:
            case Stdout::BrokenPipeSignalled:
                dup2(pipeEnds[1], 1);
                break;
        }
        std::signal(SIGPIPE, launch.out == Stdout::BrokenPipe ? SIG_IGN : SIG_DFL);
        std::signal(SIGINT, SIG_DFL);
        std::signal(SIGTERM, SIG_DFL);
        const struct {
            int resource;
            rlim_t limit;
        } limits[] = {{RLIMIT_AS, launch.memoryLimit}, {RLIMIT_FSIZE, launch.fileSizeLimit}};
        for (const auto& limit : limits) {
            const struct rlimit both = {limit.limit, limit.limit};
            if (limit.limit != 0 && setrlimit(limit.resource, &both) != 0) {
                ExitFromChild(126, "cannot set a limit");
            }
        }
        std::signal(SIGXFSZ, SIG_IGN);
        if (launch.asNobody &&
            (setgroups(0, nullptr) != 0 || setgid(kNoGroup) != 0 || setuid(kNobody) != 0)) {
            ExitFromChild(126, "cannot become nobody");
        }
        execve(argv[0], argv.data(), launch.asNobody ? nobodysEnvp.data() : environ);
        ExitFromChild(127, "cannot start the program");
    }
    if (pipeEnds[1] >= 0) {
        close(pipeEnds[1]);
    }
    return pid;
}

struct Outcome {
    int status = -1;  // the exit status; -1 when a signal ended the program
    int signal = 0;   // the signal that ended it
    std::string out;
    std::string err;
};

Outcome Wait(pid_t pid, const fs::path& dir) {
    int raw = 0;
    EXPECT_EQ(waitpid(pid, &raw, 0), pid);
    Outcome outcome;
    if (WIFEXITED(raw)) {
        outcome.status = WEXITSTATUS(raw);
    } else if (WIFSIGNALED(raw)) {
        outcome.signal = WTERMSIG(raw);
    }
    outcome.out = ReadFile(dir / "stdout.txt");
    outcome.err = ReadFile(dir / "stderr.txt");
    fs::remove(dir / "stdout.txt");
    fs::remove(dir / "stderr.txt");
    return outcome;
}

Outcome Tool(const Launch& launch, const fs::path& dir) {
    return Wait(Start(launch, dir), dir);
}

struct stat Lstat(const fs::path& path) {
    struct stat entry {};
    EXPECT_EQ(lstat(path.c_str(), &entry), 0) << path;
    return entry;
}

std::set<std::string> FilesIn(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// A symlink's text; empty when the path is not a symlink (any more).
std::string LinkText(const fs::path& path) {
    std::error_code error;
    return fs::read_symlink(path, error).string();
}

bool IsNullDevice(const fs::path& path) {
    const struct stat entry = Lstat(path);
    return S_ISCHR(entry.st_mode) && entry.st_rdev == makedev(1, 3);
}

// The folder's own copy of a device node. The tests write to these rather than to /dev/null
// and /dev/full themselves: a tool that replaced its target would otherwise replace the
// machine's /dev/null when the tests run as root.
bool MakeDevice(const fs::path& path, unsigned minor, mode_t mode = 0666) {
    return mknod(path.c_str(), S_IFCHR | mode, makedev(1, minor)) == 0 &&
           chmod(path.c_str(), mode) == 0;
}

// What the program writes when nothing stands in its way.
struct Expected {
    std::string report;
    std::string svg;
};

Expected Reference(const fs::path& scratch) {
    const fs::path dir = scratch / "reference";
    fs::create_directory(dir);
    WriteFile(dir / "plan.json", kPlan);
    const Outcome run = Tool({{"--svg", "plan.svg", "plan.json"}}, dir);
    EXPECT_EQ(run.status, 0) << run.err;
    return {run.out, ReadFile(dir / "plan.svg")};
}

// Every kind of output path, one folder each, holding plan.json (the input) and what the row
// makes. A row's check sees the folder after the run; every row also checks that no temporary
// is left and that the input is unchanged.
TEST(OutputPathTest, EachKindOfPathIsReplacedWrittenInPlaceOrRefused) {
    const fs::path scratch = ScratchDir();
    const Expected expected = Reference(scratch);
    const std::string longName = std::string(250, 'r') + ".txt";
    // The rows run as nobody need root, and a copy of the program that nobody can start.
    const bool nobodyCanRun = geteuid() == 0 && NobodysCopy().problem.empty();
    if (geteuid() == 0) {
        EXPECT_EQ(NobodysCopy().problem, "") << "the rows run as nobody are left out";
    }
    int fifoReader = -1;  // the read end of the row's FIFO, opened before the program runs

    struct Row {
        const char* what;
        std::function<bool(const fs::path&)> make;  // false: this machine cannot make it
        Launch launch;
        int status;
        const char* err;  // the one line on stderr; empty: none
        std::function<void(const fs::path&)> check;
    };
    const auto nothing = [](const fs::path&) { return true; };
    const auto file = [](const char* name, const char* text, mode_t mode) {
        return [=](const fs::path& dir) {
            WriteFile(dir / name, text);
            return chmod((dir / name).c_str(), mode) == 0;
        };
    };
    const auto holdsReport = [&](const char* name) {
        return [&, name](const fs::path& dir) { EXPECT_EQ(ReadFile(dir / name), expected.report); };
    };
    const auto unchanged = [](const char* name, const char* text, mode_t mode) {
        return [=](const fs::path& dir) {
            EXPECT_EQ(ReadFile(dir / name), text);
            EXPECT_EQ(Lstat(dir / name).st_mode & 07777, mode);
        };
    };
    const Row rows[] = {
        {"new file",
         nothing,
         {{"-o", "report.txt", "plan.json"}},
         0,
         "",
         holdsReport("report.txt")},
        {"file of mode 0600 keeps it",
         file("report.txt", "old", 0600),
         {{"-o", "report.txt", "plan.json"}},
         0,
         "",
         [&](const fs::path& dir) {
             EXPECT_EQ(ReadFile(dir / "report.txt"), expected.report);
             EXPECT_EQ(Lstat(dir / "report.txt").st_mode & 07777, 0600u);
         }},
        {"file of mode 0640 with the picture keeps it",
         file("plan.svg", "old", 0640),
         {{"--svg", "plan.svg", "plan.json"}},
         0,
         "",
         [&](const fs::path& dir) {
             EXPECT_EQ(ReadFile(dir / "plan.svg"), expected.svg);
             EXPECT_EQ(Lstat(dir / "plan.svg").st_mode & 07777, 0640u);
         }},
        {"read-only file is refused",
         file("report.txt", "old", 0444),
         {{"-o", "report.txt", "plan.json"}},
         2,
         "tamo-polygon: error: report.txt: cannot write: Permission denied\n",
         unchanged("report.txt", "old", 0444)},
        {"name of 250 characters",
         nothing,
         {{"-o", longName, "plan.json"}},
         0,
         "",
         [&](const fs::path& dir) { EXPECT_EQ(ReadFile(dir / longName), expected.report); }},
        {"symlink: its target is replaced, the link kept",
         [](const fs::path& dir) {
             fs::create_directory(dir / "real");
             WriteFile(dir / "real" / "report.txt", "old");
             fs::create_symlink("real/report.txt", dir / "link");
             fs::create_symlink("link", dir / "link2");
             return true;
         },
         {{"-o", "link2", "plan.json"}},
         0,
         "",
         [&](const fs::path& dir) {
             EXPECT_EQ(LinkText(dir / "link2"), "link");
             EXPECT_EQ(LinkText(dir / "link"), "real/report.txt");
             EXPECT_EQ(ReadFile(dir / "real" / "report.txt"), expected.report);
             EXPECT_EQ(FilesIn(dir / "real"), std::set<std::string>{"report.txt"});
         }},
        {"dangling symlink: the file it names is made",
         [](const fs::path& dir) {
             fs::create_symlink("made.txt", dir / "link");
             return true;
         },
         {{"-o", "link", "plan.json"}},
         0,
         "",
         [&](const fs::path& dir) {
             EXPECT_EQ(LinkText(dir / "link"), "made.txt");
             EXPECT_EQ(ReadFile(dir / "made.txt"), expected.report);
         }},
        {"hard link: both names keep sharing the file",
         [](const fs::path& dir) {
             WriteFile(dir / "report.txt",
                       "an older and longer report than the new one will be, "
                       "so that the file must also be shortened");
             fs::create_hard_link(dir / "report.txt", dir / "twin.txt");
             return true;
         },
         {{"-o", "report.txt", "plan.json"}},
         0,
         "",
         [&](const fs::path& dir) {
             EXPECT_EQ(Lstat(dir / "report.txt").st_ino, Lstat(dir / "twin.txt").st_ino);
             EXPECT_EQ(Lstat(dir / "report.txt").st_nlink, 2u);
             EXPECT_EQ(ReadFile(dir / "twin.txt"), expected.report);
         }},
        {"device node is written, not replaced",
         [](const fs::path& dir) { return MakeDevice(dir / "null", 3); },
         {{"-o", "null", "plan.json"}},
         0,
         "",
         [](const fs::path& dir) { EXPECT_TRUE(IsNullDevice(dir / "null")); }},
        {"symlink to /dev/null: the link and the device stay",
         [](const fs::path& dir) {
             fs::create_symlink("/dev/null", dir / "devnull");
             return true;
         },
         {{"-o", "devnull", "plan.json"}},
         0,
         "",
         [](const fs::path& dir) {
             EXPECT_EQ(LinkText(dir / "devnull"), "/dev/null");
             EXPECT_TRUE(IsNullDevice("/dev/null"));
         }},
        {"full device: the write error is an error",
         [](const fs::path& dir) { return MakeDevice(dir / "full", 7); },
         {{"-o", "full", "plan.json"}},
         2,
         "tamo-polygon: error: full: cannot write: No space left on device\n",
         [](const fs::path& dir) { EXPECT_TRUE(S_ISCHR(Lstat(dir / "full").st_mode)); }},
        {"FIFO gets the report",
         [&](const fs::path& dir) {
             fifoReader = mkfifo((dir / "fifo").c_str(), 0644) == 0
                              ? open((dir / "fifo").c_str(), O_RDONLY | O_NONBLOCK)
                              : -1;
             return fifoReader >= 0;
         },
         {{"-o", "fifo", "plan.json"}},
         0,
         "",
         [&](const fs::path& dir) {
             EXPECT_TRUE(S_ISFIFO(Lstat(dir / "fifo").st_mode));
             std::string got(64 * 1024, '\0');
             const ssize_t n = read(fifoReader, got.data(), got.size());
             got.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
             EXPECT_EQ(got, expected.report);
         }},
        {"report over the input",
         nothing,
         {{"-o", "plan.json", "plan.json"}},
         2,
         "tamo-polygon: error: plan.json: cannot write: same file as the input plan.json\n",
         nullptr},
        {"report over the input through ./",
         nothing,
         {{"-o", "./plan.json", "plan.json"}},
         2,
         "tamo-polygon: error: ./plan.json: cannot write: same file as the input plan.json\n",
         nullptr},
        {"report over the input through ..",
         [](const fs::path& dir) { return fs::create_directory(dir / "sub"); },
         {{"-o", "sub/../plan.json", "plan.json"}},
         2,
         "tamo-polygon: error: sub/../plan.json: cannot write: same file as the input plan.json\n",
         nullptr},
        {"report over the input through a hard link",
         [](const fs::path& dir) {
             fs::create_hard_link(dir / "plan.json", dir / "copy.json");
             return true;
         },
         {{"-o", "copy.json", "plan.json"}},
         2,
         "tamo-polygon: error: copy.json: cannot write: same file as the input plan.json\n",
         nullptr},
        {"picture over the input through a symlink",
         [](const fs::path& dir) {
             fs::create_symlink("plan.json", dir / "plan.svg");
             return true;
         },
         {{"--svg", "plan.svg", "plan.json"}},
         2,
         "tamo-polygon: error: plan.svg: cannot write: same file as the input plan.json\n",
         nullptr},
        {"report over the standard input",
         nothing,
         {{"-o", "plan.json", "-"}, Stdout::File, "plan.json"},
         2,
         "tamo-polygon: error: plan.json: cannot write: same file as the standard input, which is "
         "read\n",
         nullptr},
        {"picture over the report through a hard link",
         [](const fs::path& dir) {
             WriteFile(dir / "out.txt", "old");
             fs::create_hard_link(dir / "out.txt", dir / "out.svg");
             return true;
         },
         {{"-o", "out.txt", "--svg", "out.svg", "plan.json"}},
         2,
         "tamo-polygon: error: out.svg: cannot write: same file as the report out.txt\n",
         unchanged("out.txt", "old", 0644)},
        {"picture and report under two names of one new file",
         nothing,
         {{"-o", "out.txt", "--svg", "./out.txt", "plan.json"}},
         2,
         "tamo-polygon: error: ./out.txt: cannot write: same file as the report out.txt\n",
         nullptr},
        {"picture onto the standard output, where the report goes",
         [](const fs::path& dir) {
             fs::create_symlink("stdout.txt", dir / "plan.svg");
             return true;
         },
         {{"--svg", "plan.svg", "plan.json"}},
         2,
         "tamo-polygon: error: plan.svg: cannot write: same file as the standard output, where "
         "the report goes\n",
         nullptr},
        // Run as an unprivileged user in a folder anyone may write.
        {"someone else's file is refused though the folder is writable",
         [&](const fs::path& dir) {
             return nobodyCanRun && chmod(dir.c_str(), 0777) == 0 &&
                    file("report.txt", "old", 0644)(dir);
         },
         {{"-o", "report.txt", "plan.json"}, Stdout::File, "", true},
         2,
         "tamo-polygon: error: report.txt: cannot write: Permission denied\n",
         unchanged("report.txt", "old", 0644)},
        {"own read-only file is refused",
         [&](const fs::path& dir) {
             return nobodyCanRun && chmod(dir.c_str(), 0777) == 0 &&
                    file("report.txt", "old", 0444)(dir) &&
                    chown((dir / "report.txt").c_str(), kNobody, kNoGroup) == 0;
         },
         {{"-o", "report.txt", "plan.json"}, Stdout::File, "", true},
         2,
         "tamo-polygon: error: report.txt: cannot write: Permission denied\n",
         unchanged("report.txt", "old", 0444)},
        {"file of another owner that the group may write keeps its owner",
         [&](const fs::path& dir) {
             return nobodyCanRun && chmod(dir.c_str(), 0777) == 0 &&
                    file("report.txt", "old", 0664)(dir) &&
                    chown((dir / "report.txt").c_str(), 0, kNoGroup) == 0;
         },
         {{"-o", "report.txt", "plan.json"}, Stdout::File, "", true},
         0,
         "",
         [&](const fs::path& dir) {
             EXPECT_EQ(ReadFile(dir / "report.txt"), expected.report);
             EXPECT_EQ(Lstat(dir / "report.txt").st_uid, 0u);
             EXPECT_EQ(Lstat(dir / "report.txt").st_mode & 07777, 0664u);
         }},
    };

    int number = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const fs::path dir = scratch / std::to_string(number++);
        fs::create_directory(dir);
        WriteFile(dir / "plan.json", kPlan);
        if (!row.make(dir)) {
            std::cout << "[ SKIPPED  ] " << row.what << ": not possible on this machine\n";
            continue;
        }
        const std::set<std::string> before = FilesIn(dir);

        const Outcome run = Tool(row.launch, dir);

        EXPECT_EQ(run.status, row.status);
        EXPECT_EQ(run.err, row.err);
        std::set<std::string> after = FilesIn(dir);
        for (const std::string& name : before) {
            EXPECT_EQ(after.erase(name), 1u) << name << " is gone";
        }
        for (const std::string& name : after) {
            // Only a new output may appear; never a temporary.
            EXPECT_TRUE(row.status == 0 && name.rfind(".tamo-", 0) != 0) << name << " appeared";
        }
        EXPECT_EQ(ReadFile(dir / "plan.json"), kPlan);
        if (row.check) {
            row.check(dir);
        }
        if (fifoReader >= 0) {
            close(fifoReader);
            fifoReader = -1;
        }
    }
}

// A write error on standard output ends the run with one line and status 2, and the picture,
// which would only have been finished after the report, is not written.
TEST(OutputPathTest, WriteErrorsOnStandardOutputAreErrors) {
    const struct {
        const char* what;
        Stdout out;
        const char* reason;
    } rows[] = {
        {"full disk", Stdout::Full, "No space left on device"},
        {"closed standard output", Stdout::Closed, "Bad file descriptor"},
        {"reader gone, SIGPIPE ignored", Stdout::BrokenPipe, "Broken pipe"},
    };
    const fs::path scratch = ScratchDir();
    int number = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const fs::path dir = scratch / std::to_string(number++);
        fs::create_directory(dir);
        WriteFile(dir / "plan.json", kPlan);
        const std::string line = std::string("tamo-polygon: write error: ") + row.reason + "\n";

        const Outcome report = Tool({{"--svg", "plan.svg", "plan.json"}, row.out}, dir);
        EXPECT_EQ(report.status, 2);
        EXPECT_EQ(report.err, line);
        EXPECT_EQ(FilesIn(dir), std::set<std::string>{"plan.json"});

        const Outcome version = Tool({{"--version"}, row.out}, dir);
        EXPECT_EQ(version.status, 2);
        EXPECT_EQ(version.err, line);
    }

    // Where SIGPIPE ends the run, as it does by default, the picture's temporary goes with it.
    const fs::path dir = scratch / "signalled";
    fs::create_directory(dir);
    WriteFile(dir / "plan.json", kPlan);
    const Outcome piped =
        Tool({{"--svg", "plan.svg", "plan.json"}, Stdout::BrokenPipeSignalled}, dir);
    EXPECT_EQ(piped.signal, SIGPIPE);
    EXPECT_EQ(FilesIn(dir), std::set<std::string>{"plan.json"});
}

// Memory runs out at some point of a large run (the limits span the reading, the analysis and
// the writing of a table of every polygon): the run then ends with status 2 and one line saying
// so, and never with status 0 and a report cut short.
TEST(OutputPathTest, RunningOutOfMemoryIsOneLineAndNeverAShortReport) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's own reservations do not fit under a memory limit";
#else
    const fs::path dir = ScratchDir();
    std::string features;
    for (int i = 0; i < 20000; ++i) {
        const std::string x = std::to_string(i % 300 * 10);
        const std::string x8 = std::to_string(i % 300 * 10 + 8);
        const std::string y = std::to_string(i / 300 * 10);
        const std::string y8 = std::to_string(i / 300 * 10 + 8);
        features += std::string(i == 0 ? "" : ",") +
                    R"({"type": "Feature", "properties": {"name": "p)" + std::to_string(i) +
                    R"("}, "geometry": {"type": "Polygon", "coordinates": [[[)" + x + "," + y +
                    "],[" + x8 + "," + y + "],[" + x8 + "," + y8 + "],[" + x + "," + y8 + "],[" +
                    x + "," + y + "]]]}}";
    }
    WriteFile(dir / "big.geojson",
              R"({"type": "FeatureCollection", "features": [)" + features + "]}");
    const Outcome whole = Tool({{"--jobs", "1", "--all", "big.geojson"}}, dir);
    ASSERT_EQ(whole.status, 0) << whole.err;

    // Sixteen jobs need more room than thirty mebibytes for their threads' stacks.
    const struct {
        const char* jobs;
        rlim_t mebibytes;
    } rows[] = {{"1", 16}, {"1", 20}, {"1", 24}, {"16", 30}};
    int outOfMemory = 0;
    for (const auto& [jobs, mebibytes] : rows) {
        SCOPED_TRACE(std::string(jobs) + " jobs, " + std::to_string(mebibytes) + " MiB");
        Launch limited{{"--jobs", jobs, "--all", "big.geojson"}};
        limited.memoryLimit = mebibytes << 20;
        const Outcome run = Tool(limited, dir);
        if (run.status == 0) {
            EXPECT_TRUE(run.out == whole.out) << run.out.size() << " of " << whole.out.size();
            EXPECT_EQ(run.err, "");
        } else {
            EXPECT_EQ(run.status, 2);
            EXPECT_THAT(run.err, ::testing::StartsWith("tamo-polygon: out of memory while "));
            EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
            ++outOfMemory;
        }
    }
    EXPECT_GT(outOfMemory, 0);
#endif
}

// Of two outputs, the second to be completed (the page, after the picture) cannot be written
// (a file size limit between their sizes): the run fails, and the first output, though
// complete, keeps its old content too.
TEST(OutputPathTest, AFailedOutputLeavesEveryOutputAsItWas) {
    const fs::path dir = ScratchDir();
    WriteFile(dir / "plan.json", kPlan);
    const Outcome sizes = Tool({{"--svg", "new.svg", "--html", "new.html", "plan.json"}}, dir);
    ASSERT_EQ(sizes.status, 0) << sizes.err;
    const auto pictureSize = fs::file_size(dir / "new.svg");
    const auto pageSize = fs::file_size(dir / "new.html");
    ASSERT_LT(pictureSize + 2, pageSize);
    WriteFile(dir / "plan.svg", "old picture");
    WriteFile(dir / "plan.html", "old page");

    Launch limited{{"--svg", "plan.svg", "--html", "plan.html", "plan.json"}};
    limited.fileSizeLimit = (pictureSize + pageSize) / 2;
    const Outcome run = Tool(limited, dir);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "tamo-polygon: error: plan.html: cannot write: File too large\n");
    EXPECT_EQ(ReadFile(dir / "plan.svg"), "old picture");
    EXPECT_EQ(ReadFile(dir / "plan.html"), "old page");
    EXPECT_EQ(FilesIn(dir),
              (std::set<std::string>{"new.html", "new.svg", "plan.html", "plan.json", "plan.svg"}));
}

// SIGINT and SIGTERM while the program waits for its input (a FIFO that the test keeps open and
// never writes): the temporaries of both outputs go, and the program ends by the signal.
TEST(OutputPathTest, SignalsRemoveTheTemporaries) {
    const fs::path scratch = ScratchDir();
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        const fs::path dir = scratch / std::to_string(signal);
        fs::create_directory(dir);
        ASSERT_EQ(mkfifo((dir / "in.fifo").c_str(), 0644), 0);
        const int writer = open((dir / "in.fifo").c_str(), O_RDWR);
        ASSERT_GE(writer, 0);
        WriteFile(dir / "report.txt", "old");

        const pid_t pid = Start({{"-o", "report.txt", "--svg", "plan.svg", "in.fifo"}}, dir);
        // Both temporaries exist once the program reads its input; wait for them (10 s at most).
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        std::size_t entries = 0;
        while ((entries = FilesIn(dir).size()) < 6 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_EQ(entries, 6u) << "in.fifo, report.txt, stdout.txt, stderr.txt, 2 temporaries";
        kill(pid, signal);
        const Outcome run = Wait(pid, dir);
        close(writer);

        EXPECT_EQ(run.signal, signal);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(FilesIn(dir), (std::set<std::string>{"in.fifo", "report.txt"}));
        EXPECT_EQ(ReadFile(dir / "report.txt"), "old");
    }
}

// `-o /dev/stdout` while standard output is a regular file opened for appending: the report is
// appended through the descriptor, the file is not replaced. The test names standard output
// through a link of its own to /proc/self/fd/1, which is what /dev/stdout is: a tool that
// replaced its target then replaces the test's link, not the machine's /dev/stdout.
TEST(OutputPathTest, StandardOutputNamedAsAFileIsWrittenThroughItsDescriptor) {
    const fs::path dir = ScratchDir();
    WriteFile(dir / "plan.json", kPlan);
    WriteFile(dir / "log.txt", "earlier\n");
    fs::create_symlink("/proc/self/fd/1", dir / "stdout");
    const ino_t inode = Lstat(dir / "log.txt").st_ino;
    const std::string command = "cd '" + dir.string() +
                                "' && '" TAMO_POLYGON_EXE
                                "' --wide -o stdout plan.json >>log.txt 2>stderr.txt";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadFile(dir / "stderr.txt");
    EXPECT_THAT(ReadFile(dir / "log.txt"), ::testing::StartsWith("earlier\n1 polygon, 1 loop,"));
    EXPECT_EQ(Lstat(dir / "log.txt").st_ino, inode);
    EXPECT_EQ(LinkText(dir / "stdout"), "/proc/self/fd/1");
}

}  // namespace
}  // namespace tamo::tool
