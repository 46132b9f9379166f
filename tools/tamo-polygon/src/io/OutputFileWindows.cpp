// The outputs on Windows (see OutputFile.h).
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <random>

#include "io/OutputFile.h"

namespace tamo::tool {

namespace fs = std::filesystem;

// The simple rules of before, with a short temporary name.
OutputFile::OutputFile(const std::string& path, const std::string& shown)
    : m_shown(shown), m_target(path) {
    std::error_code error;
    const fs::file_status status = fs::status(fs::path(path), error);
    if (fs::is_directory(status)) {
        Fail("is a folder");
    }
    // A status that could not be read counts as no file, like a missing one; Open then meets
    // whatever is wrong with the path.
    m_exists = fs::exists(status);
    if (m_exists && (status.permissions() & fs::perms::owner_write) == fs::perms::none) {
        Fail(EACCES);
    }
    // What exists but is not a regular file is written directly; a regular or new file goes
    // through a temporary and a rename.
    m_kind = m_exists && !fs::is_regular_file(status) ? Kind::Device : Kind::Replace;
}

OutputFile::~OutputFile() {
    if (!m_committed) {
        DropTemporary();
    }
}

// Compares the files themselves, so another spelling of the path still matches; a target that did
// not exist at construction matches nothing, and a file system error counts as no match.
bool OutputFile::IsSameFileAs(const std::string& other) const {
    std::error_code error;
    return m_exists && fs::is_regular_file(fs::path(m_target), error) &&
           fs::equivalent(fs::path(m_target), fs::path(other), error);
}

bool OutputFile::IsSameFileAs(const OutputFile& other) const {
    return IsSameFileAs(other.m_target);
}

bool OutputFile::IsSameFifoAs(const std::string&) const {
    return false;
}

bool OutputFile::IsSameFileAsDescriptor(int) const {
    return false;
}

void OutputFile::DropTemporary() {
    if (!m_temporary.empty()) {
        std::error_code ignored;
        fs::remove(fs::path(m_temporary), ignored);
        m_temporary.clear();
    }
}

void OutputFile::Open() {
    const fs::path target(m_target);
    fs::path where = target;
    if (m_kind == Kind::Replace) {
        std::random_device random;
        where = target.parent_path() / (".tamo-" + std::to_string(random() % 1000000));
        m_temporary = where.string();
    }
    errno = 0;
    // Only tries whether the file can be written: the stream closes when this function returns,
    // and WriteHeldTo opens the same path again for the content.
    std::ofstream stream(where, std::ios::binary | std::ios::trunc);
    if (!stream) {
        m_temporary.clear();
        Fail(errno);
    }
}

void OutputFile::Prepare() {
    // OutputSet::Commit prepares every output before Commit calls this again; the second call must
    // not rewrite the temporary.
    if (m_prepared) {
        return;
    }
    errno = 0;
    CheckContent();
    if (m_kind == Kind::Replace) {
        WriteHeldTo(fs::path(m_temporary));
    }
    m_prepared = true;
}

void OutputFile::Commit() {
    Prepare();
    const fs::path target(m_target);
    if (m_kind == Kind::Replace) {
        std::error_code error;
        fs::rename(fs::path(m_temporary), target, error);
        if (error) {
            Fail(error.message());
        }
        m_temporary.clear();
    } else {
        WriteHeldTo(target);
    }
    m_committed = true;
}

void OutputFile::WriteHeldTo(const std::filesystem::path& where) {
    errno = 0;
    std::ofstream stream(where, std::ios::binary | std::ios::trunc);
    m_content.ForEachPiece([&stream](const char* data, std::size_t size) {
        return static_cast<bool>(stream.write(data, static_cast<std::streamsize>(size)));
    });
    // Closing writes out what the stream still buffers, so the test comes after it to catch a late
    // failure such as a full disk.
    stream.close();
    if (!stream) {
        Fail(errno);
    }
}

}  // namespace tamo::tool
