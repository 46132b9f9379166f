/*
 * Copies the built program and its shared libraries into a fresh folder and works out whether
 * another user could start the program there. The first request builds the folder, fills it,
 * composes the environment and then walks the copy's path against the mode bits. A folder that
 * can't be made or a closed path is reported as text in the result, which later calls return
 * unchanged.
 */
#include "UnprivilegedCopy.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>

extern char** environ;

namespace tamo::tool::testing {
namespace {

namespace fs = std::filesystem;

// Exactly one class of bits decides, owner before group before others, with no falling through:
// for a matching group, mode 0705 refuses although others may enter.
bool Permits(const struct stat& entry, uid_t uid, gid_t gid) {
    if (entry.st_uid == uid) {
        return (entry.st_mode & S_IXUSR) != 0;
    }
    if (entry.st_gid == gid) {
        return (entry.st_mode & S_IXGRP) != 0;
    }
    return (entry.st_mode & S_IXOTH) != 0;
}

// Owns the copy's folder: made once, removed with the process's static objects.
class CopyFolder {
public:
    CopyFolder() {
        std::string name =
            (fs::temp_directory_path() / "tamo-polygon-unprivileged-XXXXXX").string();
        // mkdtemp replaces the X's in the string's own buffer, so `name` holds the real path
        // afterwards.
        if (mkdtemp(name.data()) == nullptr) {
            copy_.problem = "cannot make a folder for the program's copy in " +
                            fs::temp_directory_path().string() + ": " + std::strerror(errno);
            return;
        }
        folder_ = name;
        // mkdtemp creates the folder with mode 0700, which would shut out every other ordinary
        // user.
        fs::permissions(folder_, fs::perms(0755));
        Fill();
    }
    CopyFolder(const CopyFolder&) = delete;
    CopyFolder& operator=(const CopyFolder&) = delete;
    ~CopyFolder() {
        // With an error code, a failed removal does not throw out of the destructor.
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    const UnprivilegedCopy& Copy() const { return copy_; }

private:
    void Fill() {
        const fs::path program(TAMO_POLYGON_EXE);
        copy_.program = folder_ / program.filename();
        fs::copy_file(program, copy_.program);
        fs::permissions(copy_.program, fs::perms(0755));
        // Every shared library of the build (libX.so.1.0.0 and its links), as the loader finds
        // them through the program's needed names.
        for (const auto& entry : fs::directory_iterator(TAMO_LIBRARY_DIR)) {
            const std::string name = entry.path().filename().string();
            if (name.find(".so") == std::string::npos) {
                continue;
            }
            if (entry.is_symlink()) {
                // Links are copied as links, so one with a relative target resolves to the copy
                // beside it.
                fs::copy_symlink(entry.path(), folder_ / name);
            } else {
                fs::copy_file(entry.path(), folder_ / name);
                fs::permissions(folder_ / name, fs::perms(0755));
            }
        }
        const char* const inherited = std::getenv("LD_LIBRARY_PATH");
        copy_.environment.push_back("LD_LIBRARY_PATH=" + folder_.string() +
                                    (inherited != nullptr ? std::string(":") + inherited : ""));
        for (char** variable = environ; *variable != nullptr; ++variable) {
            // The 16 characters include the equals sign, so only the exact variable is dropped;
            // its replacement is already in the list.
            if (std::strncmp(*variable, "LD_LIBRARY_PATH=", 16) != 0) {
                copy_.environment.emplace_back(*variable);
            }
        }
        // The copy's own modes are open by now, but a folder above it may still be closed.
        const std::string barrier = FirstBarrierFor(copy_.program, kNobody, kNoGroup);
        if (!barrier.empty()) {
            copy_.problem = "nobody (uid " + std::to_string(kNobody) + ") cannot start " +
                            copy_.program.string() + ": " + barrier +
                            " is closed to it (set TMPDIR to a folder that anyone may enter)";
        }
    }

    fs::path folder_;
    UnprivilegedCopy copy_;
};

}  // namespace

std::string FirstBarrierFor(const fs::path& path, uid_t uid, gid_t gid) {
    const fs::path absolute = fs::absolute(path);
    fs::path reached = absolute.root_path();
    // Each pass tests the folder reached so far before appending the next part: for /tmp/d/prog it
    // tests /, /tmp and /tmp/d, leaving prog to the check after the loop.
    for (const fs::path& part : absolute.relative_path()) {
        struct stat entry {};
        if (stat(reached.c_str(), &entry) != 0 || !Permits(entry, uid, gid)) {
            std::ostringstream barrier;
            barrier << reached.string() << " (mode 0" << std::oct << (entry.st_mode & 07777) << ")";
            return barrier.str();
        }
        reached /= part;
    }
    struct stat entry {};
    if (stat(reached.c_str(), &entry) != 0 || !Permits(entry, uid, gid)) {
        return reached.string() + " (not executable)";
    }
    return "";
}

const UnprivilegedCopy& NobodysCopy() {
    static const CopyFolder folder;
    return folder.Copy();
}

}  // namespace tamo::tool::testing
