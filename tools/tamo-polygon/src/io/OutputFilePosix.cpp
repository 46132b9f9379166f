// The outputs on POSIX: what the path names decides how it is written (see OutputFile.h);
// temporaries are removed on the signals that end a run.
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "io/OutputFile.h"

namespace tamo::tool {

namespace fs = std::filesystem;

namespace {

// The temporaries alive now, for the signal handler: fixed storage, since the handler may only
// read memory and call async-signal-safe functions (unlink, signal, raise). A slot's path is
// complete before `live` is set and `live` is cleared before the path is reused.
constexpr int kSlots = 4;
constexpr std::size_t kSlotPath = PATH_MAX + 1;
struct TemporarySlot {
    volatile std::sig_atomic_t live;
    char path[kSlotPath];
};
TemporarySlot g_temporaries[kSlots];
// SIGPIPE too: a report piped to a reader that went away ends the run while the picture's
// temporary exists.
const int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

extern "C" void RemoveTemporariesAndDie(int signal) {
    for (TemporarySlot& slot : g_temporaries) {
        if (slot.live != 0) {
            unlink(slot.path);
        }
    }
    // The signal is blocked while its handler runs: raised again, it ends the process as the
    // default action would, as soon as the handler returns.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// Installed once, at the first temporary, and left in place: with no live temporary the handler
// only does what the default action does. A signal ignored from the start (nohup, a shell's
// background job) stays ignored.
void InstallCleanup() {
    static bool installed = false;
    if (installed) {
        return;
    }
    installed = true;
    for (const int signal : kCleanupSignals) {
        struct sigaction old {};
        if (sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) {
            continue;
        }
        struct sigaction action {};
        action.sa_handler = RemoveTemporariesAndDie;
        sigemptyset(&action.sa_mask);
        for (const int other : kCleanupSignals) {
            sigaddset(&action.sa_mask, other);
        }
        sigaction(signal, &action, nullptr);
    }
}

// Blocks the cleanup signals for its lifetime, so that a temporary and its slot appear and go
// together.
class SignalsHeld {
public:
    SignalsHeld() {
        sigset_t set;
        sigemptyset(&set);
        for (const int signal : kCleanupSignals) {
            sigaddset(&set, signal);
        }
        pthread_sigmask(SIG_BLOCK, &set, &m_old);
    }
    ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &m_old, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t m_old;
};

// write() (or pwrite() from `offset` on) until all is out, through interruptions and short
// writes; false with errno set.
bool WriteAll(int fd, const char* data, std::size_t size, bool atOffset, off_t offset = 0) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n =
            atOffset ? pwrite(fd, data + done, size - done, offset + static_cast<off_t>(done))
                     : write(fd, data + done, size - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Each piece written to `fd` in turn.
SpillBuffer::PieceUse WriterTo(int fd) {
    return [fd](const char* data, std::size_t size) { return WriteAll(fd, data, size, false); };
}

// Follows a chain of symlinks that ends at a name that does not exist, to the name that a
// write through the chain would create.
std::string DanglingTarget(std::string path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat link {};
        if (lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) {
            return path;
        }
        std::string next(static_cast<std::size_t>(link.st_size) + 1, '\0');
        const ssize_t length = readlink(path.c_str(), next.data(), next.size());
        if (length < 0) {
            return path;
        }
        next.resize(static_cast<std::size_t>(length));
        if (!next.empty() && next[0] != '/') {
            next = (fs::path(path).parent_path() / next).string();
        }
        path = next;
    }
    errno = ELOOP;
    return std::string();
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return S_ISREG(a.st_mode) && S_ISREG(b.st_mode) && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

OutputFile::OutputFile(const std::string& path, const std::string& shown)
    : m_shown(shown), m_target(path) {
    struct stat entry {};
    if (lstat(path.c_str(), &entry) != 0) {
        if (errno != ENOENT) {
            Fail(errno);
        }
        return;  // a new file: the folder is tried when the temporary is made
    }
    struct stat target = entry;
    if (S_ISLNK(entry.st_mode)) {
        if (stat(path.c_str(), &target) != 0) {
            if (errno != ENOENT) {
                Fail(errno);
            }
            m_target = DanglingTarget(path);
            if (m_target.empty()) {
                Fail(errno);
            }
            return;
        }
        if (S_ISREG(target.st_mode)) {
            // realpath's answer is malloc'd: freed by its owner's deleter.
            const std::unique_ptr<char, void (*)(void*)> resolved(realpath(path.c_str(), nullptr),
                                                                  std::free);
            if (resolved == nullptr) {
                Fail(errno);
            }
            m_target = resolved.get();
        }
    }
    if (S_ISDIR(target.st_mode)) {
        Fail("is a folder");
    }
    m_exists = true;
    m_device = target.st_dev;
    m_inode = target.st_ino;
    m_mode = target.st_mode;
    m_owner = target.st_uid;
    m_group = target.st_gid;
    if (faccessat(AT_FDCWD, m_target.c_str(), W_OK, AT_EACCESS) != 0) {
        Fail(errno);
    }
    if (geteuid() == 0 && (target.st_mode & 0222) == 0) {
        Fail(EACCES);
    }
    if (!S_ISREG(target.st_mode)) {
        m_kind = Kind::Device;
        return;
    }
    for (const int fd : {STDOUT_FILENO, STDERR_FILENO}) {
        struct stat open {};
        if (fstat(fd, &open) == 0 && SameFile(open, target)) {
            m_kind = Kind::Descriptor;
            m_fd = fd;
            return;
        }
    }
    m_kind = target.st_nlink > 1 ? Kind::InPlace : Kind::Replace;
}

OutputFile::~OutputFile() {
    if (!m_committed) {
        DropTemporary();
    }
    if (m_fd >= 0 && m_kind != Kind::Descriptor) {
        close(m_fd);
    }
}

bool OutputFile::IsRegularFileWith(unsigned mode, unsigned long long device,
                                   unsigned long long inode) const {
    return m_exists && S_ISREG(m_mode) && S_ISREG(mode) && device == m_device && inode == m_inode;
}

bool OutputFile::IsSameFileAs(const std::string& other) const {
    struct stat that {};
    return m_exists && stat(other.c_str(), &that) == 0 &&
           IsRegularFileWith(that.st_mode, that.st_dev, that.st_ino);
}

bool OutputFile::IsSameFileAs(const OutputFile& other) const {
    return other.m_exists && IsRegularFileWith(other.m_mode, other.m_device, other.m_inode);
}

bool OutputFile::IsSameFifoAs(const std::string& other) const {
    struct stat that {};
    return m_exists && S_ISFIFO(m_mode) && stat(other.c_str(), &that) == 0 &&
           S_ISFIFO(that.st_mode) && that.st_dev == m_device && that.st_ino == m_inode;
}

bool OutputFile::IsSameFileAsDescriptor(int fd) const {
    struct stat that {};
    return m_exists && fstat(fd, &that) == 0 &&
           IsRegularFileWith(that.st_mode, that.st_dev, that.st_ino);
}

void OutputFile::DropTemporary() {
    if (m_slot < 0) {
        return;
    }
    SignalsHeld held;
    close(m_fd);
    m_fd = -1;
    unlink(m_temporary.c_str());
    g_temporaries[m_slot].live = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    m_slot = -1;
}

void OutputFile::Open() {
    if (m_kind == Kind::Descriptor) {
        return;
    }
    if (m_kind == Kind::Replace) {
        const fs::path folder = fs::path(m_target).parent_path();
        const std::string pattern = (folder.empty() ? fs::path(".") : folder) / ".tamo-XXXXXX";
        if (pattern.size() >= kSlotPath) {
            Fail(ENAMETOOLONG);
        }
        InstallCleanup();
        int error = 0;
        {
            SignalsHeld held;
            int slot = 0;
            while (slot < kSlots && g_temporaries[slot].live != 0) {
                ++slot;
            }
            if (slot == kSlots) {
                Fail("too many outputs at once");
            }
            char* const name = &g_temporaries[slot].path[0];
            std::memcpy(name, pattern.c_str(), pattern.size() + 1);
            m_fd = mkostemp(name, O_CLOEXEC);
            error = errno;
            if (m_fd >= 0) {
                m_temporary = name;
                m_slot = slot;
                std::atomic_signal_fence(std::memory_order_seq_cst);
                g_temporaries[slot].live = 1;
            }
        }
        if (m_fd < 0) {
            // A file the user may write in a folder the user may not write: in place.
            if (!m_exists || (error != EACCES && error != EPERM)) {
                Fail(error);
            }
            m_kind = Kind::InPlace;
        } else if (!m_exists) {
            const mode_t mask = umask(0);
            umask(mask);
            if (fchmod(m_fd, 0666 & ~mask) != 0) {
                Fail(errno);
            }
            m_content.SendTo(WriterTo(m_fd));
            return;
        } else {
            // The owner first: changing it clears set-user-ID and set-group-ID bits.
            struct stat made {};
            const bool owned =
                fstat(m_fd, &made) == 0 &&
                (static_cast<long long>(made.st_uid) == m_owner ||
                 fchown(m_fd, static_cast<uid_t>(m_owner), static_cast<gid_t>(-1)) == 0) &&
                (static_cast<long long>(made.st_gid) == m_group ||
                 fchown(m_fd, static_cast<uid_t>(-1), static_cast<gid_t>(m_group)) == 0) &&
                fchmod(m_fd, static_cast<mode_t>(m_mode & 07777)) == 0;
            if (owned) {
                m_content.SendTo(WriterTo(m_fd));
                return;
            }
            // The file would change hands: written in place, as the user may write it.
            DropTemporary();
            m_kind = Kind::InPlace;
        }
    }
    // In place: a FIFO blocks here until it has a reader, as a shell's redirection would.
    m_fd = open(m_target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (m_fd < 0) {
        Fail(errno);
    }
}

void OutputFile::Prepare() {
    if (m_prepared) {
        return;
    }
    CheckContent();
    if (m_kind == Kind::Replace) {
        // On the disk and closed without error before it may take the target's name.
        const int fd = m_fd;
        m_fd = -1;
        const bool written = fsync(fd) == 0;
        const int error = errno;
        if (close(fd) != 0 || !written) {
            Fail(written ? errno : error);
        }
    } else if (m_kind == Kind::InPlace) {
        // Space first, so that a full disk leaves the file as it was; a file system without
        // fallocate goes straight to the writing.
        const auto size = static_cast<off_t>(m_content.HeldSize());
        const int reserved = size == 0 ? 0 : posix_fallocate(m_fd, 0, size);
        if (reserved != 0 && reserved != EOPNOTSUPP && reserved != EINVAL && reserved != ENODEV) {
            Fail(reserved);
        }
    }
    m_prepared = true;
}

void OutputFile::Commit() {
    Prepare();
    switch (m_kind) {
        case Kind::Replace: {
            if (rename(m_temporary.c_str(), m_target.c_str()) != 0) {
                Fail(errno);
            }
            SignalsHeld held;
            g_temporaries[m_slot].live = 0;
            m_slot = -1;
            m_committed = true;
            return;
        }
        case Kind::InPlace: {
            // Old or new content, never a mix: a signal waits until the file is whole.
            SignalsHeld held;
            const auto size = static_cast<off_t>(m_content.HeldSize());
            off_t offset = 0;
            const bool written = m_content.ForEachPiece([&](const char* data, std::size_t length) {
                const bool done = WriteAll(m_fd, data, length, true, offset);
                offset += static_cast<off_t>(length);
                if (done && s_afterInPlacePiece != nullptr) {
                    s_afterInPlacePiece();
                }
                return done;
            });
            if (!written || ftruncate(m_fd, size) != 0 || fsync(m_fd) != 0) {
                Fail(errno);
            }
            break;
        }
        case Kind::Device:
        case Kind::Descriptor:
            if (!m_content.ForEachPiece(WriterTo(m_fd))) {
                Fail(errno);
            }
            break;
    }
    m_committed = true;
    if (m_kind != Kind::Descriptor) {
        const int fd = m_fd;
        m_fd = -1;
        if (close(fd) != 0) {
            Fail(errno);
        }
    }
}

}  // namespace tamo::tool
