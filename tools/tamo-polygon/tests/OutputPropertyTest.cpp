// Random folders of outputs: regular files of several modes, hard links, symlink chains,
// dangling links, FIFOs, device nodes, the input under other names, both outputs on one file.
// Whatever the mix, a run either writes its outputs where the paths lead and nothing else, or
// refuses and leaves the folder exactly as it was. The rules checked here are the tool's
// promises, stated from what the test built, not from the tool's code:
//
// - a refused or failed run changes no entry (type, inode, links, mode, owner, content, link text)
//   and adds none;
// - a run is refused when an output is the input (under any name), when both outputs lead to
//   one name or one file, when a target grants no write permission (to anyone, for root), or when
//   the input is bad;
// - a good run never replaces a symlink, a FIFO or a device, keeps a hard-linked file's inode and
//   links, keeps every replaced file's mode and owner, gives a new file 0666 less the umask,
//   leaves files that are not targets untouched and leaves no temporary.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <map>
#include <optional>
#include <random>

#include <gtest/gtest.h>

#include "TestSupport.h"

namespace tamo::tool {
namespace {

using testing::ReadFile;
using testing::RunInProcess;
using testing::ScratchDir;
using testing::WriteFile;
namespace fs = std::filesystem;

const char* const kPlan =
    R"({"polygons": [{"name": "c", "loops": [{"vertices": [[0, 0], [400, 0], [400, 400], [0, 400]]}]}]})";

// One entry of the folder as lstat and a read see it.
struct Entry {
    mode_t mode = 0;  // type and permission bits
    ino_t inode = 0;
    nlink_t links = 0;
    uid_t owner = 0;
    std::string content;  // a regular file's bytes, a symlink's text
    bool operator==(const Entry& other) const {
        return mode == other.mode && inode == other.inode && links == other.links &&
               owner == other.owner && content == other.content;
    }
};

std::map<std::string, Entry> Snapshot(const fs::path& dir) {
    std::map<std::string, Entry> entries;
    for (const auto& item : fs::recursive_directory_iterator(dir)) {
        struct stat status {};
        EXPECT_EQ(lstat(item.path().c_str(), &status), 0);
        Entry entry{status.st_mode, status.st_ino, status.st_nlink, status.st_uid, ""};
        if (S_ISREG(status.st_mode)) {
            entry.content = ReadFile(item.path());
        } else if (S_ISLNK(status.st_mode)) {
            entry.content = fs::read_symlink(item.path()).string();
        }
        entries[item.path().lexically_relative(dir).string()] = entry;
    }
    return entries;
}

// What one output path leads to, as the test built it.
struct Target {
    std::string arg;       // as given on the command line
    std::string final;     // the entry it leads to, relative to the folder (or /dev/null)
    int object = -1;       // the file behind it; -1 for a name that does not exist yet
    bool regular = false;  // a regular file
    bool writable = true;  // its mode lets the run write it
};

class Folder {
public:
    Folder(const fs::path& dir, std::mt19937& random) : m_dir(dir), m_random(random) {
        fs::create_directory(dir / "sub");
        WriteFile(dir / "plan.json", kPlan);
        m_input = NewObject(true, 0644);
        if (Chance(3)) {
            fs::create_hard_link(dir / "plan.json", dir / "copy.json");
            m_inputNames.push_back("copy.json");
        }
        if (Chance(3)) {
            fs::create_symlink("../plan.json", dir / "sub" / "in-link");
            m_inputNames.push_back("sub/in-link");
        }
    }
    ~Folder() {
        for (const auto& fifo : m_fifos) {
            close(fifo.second);
        }
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    bool Chance(int oneIn) { return std::uniform_int_distribution<int>(1, oneIn)(m_random) == 1; }
    template <class T>
    const T& Pick(const std::vector<T>& items) {
        return items[std::uniform_int_distribution<std::size_t>(0, items.size() - 1)(m_random)];
    }
    int Input() const { return m_input; }
    const std::map<std::string, int>& Fifos() const { return m_fifos; }

    // A fresh path of a random kind; `other` is the other output, for paths that lead to it.
    Target Make(const std::optional<Target>& other) {
        const std::string n = std::to_string(m_count++);
        const mode_t mode = Pick<mode_t>({0600, 0644, 0640, 0660, 0604, 0444, 0400});
        switch (std::uniform_int_distribution<int>(0, 9)(m_random)) {
            case 0: {
                const std::string name = Chance(4) ? std::string(250, 'n') + n : "new-" + n;
                return {name, name, -1, false, true};
            }
            case 1:
                return Existing("file-" + n, Regular("file-" + n, mode));
            case 2: {
                const int object = Regular("hard-" + n, mode);
                fs::create_hard_link(m_dir / ("hard-" + n), m_dir / "sub" / ("twin-" + n));
                return Existing(Chance(2) ? "hard-" + n : "sub/twin-" + n, object);
            }
            case 3: {
                const int object = Regular("sub/real-" + n, mode);
                fs::create_symlink("real-" + n, m_dir / "sub" / ("link-" + n));
                if (Chance(2)) {
                    fs::create_symlink("sub/link-" + n, m_dir / ("link2-" + n));
                    return Through("link2-" + n, "sub/real-" + n, object);
                }
                return Through("sub/link-" + n, "sub/real-" + n, object);
            }
            case 4:
                fs::create_symlink("made-" + n, m_dir / ("dangling-" + n));
                return {"dangling-" + n, "made-" + n, -1, false, true};
            case 5: {
                const std::string name = "fifo-" + n;
                EXPECT_EQ(mkfifo((m_dir / name).c_str(), 0644), 0);
                m_fifos[name] = open((m_dir / name).c_str(), O_RDONLY | O_NONBLOCK);
                return {name, name, NewObject(false, 0644), false, true};
            }
            case 6: {
                const std::string name = "null-" + n;
                const mode_t deviceMode = Chance(3) ? 0444 : 0666;
                if (mknod((m_dir / name).c_str(), S_IFCHR | deviceMode, makedev(1, 3)) != 0 ||
                    chmod((m_dir / name).c_str(), deviceMode) != 0) {
                    return Make(other);  // no device nodes here (not root)
                }
                return {name, name, NewObject(false, deviceMode), false, Writable(deviceMode)};
            }
            case 7: {
                std::vector<std::string> names = m_inputNames;
                names.insert(names.end(), {"plan.json", "./plan.json", "sub/../plan.json"});
                return Through(Pick(names), "plan.json", m_input);
            }
            case 8:
                if (other) {
                    return Again(*other, n);
                }
                return Make(other);
            default:
                fs::create_symlink("/dev/null", m_dir / ("devnull-" + n));
                return {"devnull-" + n, "/dev/null", NewObject(false, 0666), false, true};
        }
    }

private:
    bool Writable(mode_t mode) const { return (mode & (geteuid() == 0 ? 0222 : 0200)) != 0; }
    int NewObject(bool regular, mode_t mode) {
        m_objects.push_back({regular, mode});
        return static_cast<int>(m_objects.size()) - 1;
    }
    int Regular(const std::string& name, mode_t mode) {
        WriteFile(m_dir / name, "old " + name);
        EXPECT_EQ(chmod((m_dir / name).c_str(), mode), 0);
        return NewObject(true, mode);
    }
    Target Existing(const std::string& name, int object) { return Through(name, name, object); }
    Target Through(const std::string& arg, const std::string& final, int object) {
        const Object& o = m_objects[static_cast<std::size_t>(object)];
        return {arg, final, object, o.regular, Writable(o.mode)};
    }
    // Another name for the other output's target.
    Target Again(const Target& other, const std::string& n) {
        Target same = other;
        const int how = std::uniform_int_distribution<int>(0, 2)(m_random);
        if (how == 0) {
            same.arg = "./" + other.arg;
        } else if (how == 1 || other.object < 0 || !other.regular) {
            fs::create_symlink(fs::absolute(m_dir / other.final), m_dir / ("alias-" + n));
            same.arg = "alias-" + n;
        } else {
            fs::create_hard_link(m_dir / other.final, m_dir / ("alias-" + n));
            same.arg = "alias-" + n;
        }
        return same;
    }

    struct Object {
        bool regular;
        mode_t mode;
    };
    fs::path m_dir;
    std::mt19937& m_random;
    std::vector<Object> m_objects;
    std::vector<std::string> m_inputNames;
    std::map<std::string, int> m_fifos;  // name: the test's read end
    int m_input = -1;
    int m_count = 0;
};

TEST(OutputPropertyTest, NoMixOfPathsDestroysAFileOrLeavesATemporary) {
    const fs::path scratch = ScratchDir();
    fs::create_directory(scratch / "reference");
    fs::current_path(scratch / "reference");
    WriteFile("plan.json", kPlan);
    const testing::RunResult reference = RunInProcess({"--svg", "plan.svg", "plan.json"});
    ASSERT_EQ(reference.status, kExitOk) << reference.err;
    const std::string report = reference.out;
    const std::string svg = ReadFile("plan.svg");
    const mode_t mask = umask(0);
    umask(mask);

    std::mt19937 random(20241223);  // fixed: a failing round repeats
    for (int round = 0; round < 1000; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const fs::path dir = scratch / std::to_string(round);
        fs::create_directory(dir);
        Folder folder(dir, random);
        std::optional<Target> reportTarget;
        std::optional<Target> svgTarget;
        if (!folder.Chance(4)) {
            reportTarget = folder.Make(std::nullopt);
        }
        if (!folder.Chance(3)) {
            svgTarget = folder.Make(reportTarget);
        }
        const bool badInput = folder.Chance(8);
        std::vector<std::string> args;
        if (reportTarget) {
            args.insert(args.end(), {"-o", reportTarget->arg});
        }
        if (svgTarget) {
            args.insert(args.end(), {"--svg", svgTarget->arg});
        }
        args.push_back(badInput ? "sub/bad.json" : "plan.json");
        if (badInput) {
            WriteFile(dir / "sub" / "bad.json", "{\"polygons\": [}");
        }
        std::string shown;
        for (const std::string& arg : args) {
            shown += " " + arg.substr(0, 40);
        }
        SCOPED_TRACE("tamo-polygon" + shown);

        const auto refused = [&](const std::optional<Target>& target) {
            return target && (target->object == folder.Input() || !target->writable);
        };
        const bool overlap =
            reportTarget && svgTarget &&
            (reportTarget->final == svgTarget->final ||
             (reportTarget->object >= 0 && reportTarget->object == svgTarget->object));
        const bool fails = badInput || refused(reportTarget) || refused(svgTarget) || overlap;
        const std::map<std::string, Entry> before = Snapshot(dir);

        fs::current_path(dir);
        const testing::RunResult run = RunInProcess(args);
        fs::current_path(scratch);

        std::map<std::string, Entry> after = Snapshot(dir);
        std::map<std::string, std::string> fifoGot;
        for (const auto& fifo : folder.Fifos()) {
            std::string got(64 * 1024, '\0');
            const ssize_t n = read(fifo.second, got.data(), got.size());
            got.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
            fifoGot[fifo.first] = got;
        }
        if (fails) {
            EXPECT_EQ(run.status, kExitBadInput);
            EXPECT_EQ(testing::Lines(run.err).size(), 1u) << run.err;
            EXPECT_EQ(run.out, "");
            EXPECT_TRUE(after == before) << "the folder changed";
            for (const auto& fifo : fifoGot) {
                EXPECT_EQ(fifo.second, "") << fifo.first;
            }
            continue;
        }
        if (run.status != kExitOk) {
            ADD_FAILURE() << "status " << run.status << ": " << run.err;
            continue;
        }
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.out, reportTarget ? "" : report);
        const auto expectedAt = [&](const std::string& final) -> const std::string* {
            if (reportTarget && reportTarget->final == final) {
                return &report;
            }
            if (svgTarget && svgTarget->final == final) {
                return &svg;
            }
            return nullptr;
        };
        for (const auto& [name, old] : before) {
            SCOPED_TRACE(name);
            const auto found = after.find(name);
            if (found == after.end()) {
                ADD_FAILURE() << "gone";
                continue;
            }
            const Entry& now = found->second;
            // A hard link's other names see the new content too: find what the inode holds.
            const std::string* content = expectedAt(name);
            for (const auto& [otherName, other] : before) {
                if (S_ISREG(old.mode) && other.inode == old.inode && expectedAt(otherName)) {
                    content = expectedAt(otherName);
                }
            }
            EXPECT_EQ(now.mode, old.mode);
            EXPECT_EQ(now.owner, old.owner);
            EXPECT_EQ(now.links, old.links);
            if (!S_ISREG(old.mode) || old.links > 1 || content == nullptr) {
                EXPECT_EQ(now.inode, old.inode);
            }
            if (S_ISREG(old.mode) || S_ISLNK(old.mode)) {
                EXPECT_EQ(now.content,
                          content != nullptr && S_ISREG(old.mode) ? *content : old.content);
            }
            if (S_ISFIFO(old.mode)) {
                EXPECT_EQ(fifoGot[name], content != nullptr ? *content : "");
            }
            after.erase(found);
        }
        for (const auto& [name, made] : after) {
            SCOPED_TRACE(name);
            const std::string* content = expectedAt(name);
            if (content == nullptr) {
                ADD_FAILURE() << "appeared";
                continue;
            }
            EXPECT_TRUE(S_ISREG(made.mode));
            EXPECT_EQ(made.mode & 07777, 0666 & ~mask);
            EXPECT_EQ(made.content, *content);
        }
    }
}

}  // namespace
}  // namespace tamo::tool
