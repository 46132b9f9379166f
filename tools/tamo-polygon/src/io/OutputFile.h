#pragma once

#include <functional>
#include <new>
#include <ostream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <utility>

#include "io/SpillBuffer.h"

#ifdef _WIN32
#include <filesystem>
#endif

namespace tamo::tool {

// An output that cannot be written, or may not be: the message is one line, "NAME: cannot write:
// REASON", ready for stderr.
class OutputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Memory ran out while an output was made: what() says while doing what ("writing the report to
// standard output"), so that the message reads "out of memory while ...". A std::bad_alloc, so
// that whoever catches that catches this too.
class OutOfMemory : public std::bad_alloc {
public:
    explicit OutOfMemory(std::string doing) : m_doing(std::move(doing)) {}
    const char* what() const noexcept override { return m_doing.c_str(); }

private:
    std::string m_doing;
};

// One output of the tool (the report or the picture), written so that no file is ever destroyed
// and a failed run leaves every output as it was. What is done depends on what the path names,
// looked at when the object is made (lstat and stat, before any input is read):
//
// - A path that does not exist yet, or a regular file with one link: the content goes to a
//   temporary ".tamo-XXXXXX" in the target's own folder (short, so that any name the folder can
//   hold works, and on the same file system), which is renamed over the target on Commit. An
//   existing file's mode, owner and group are put on the temporary first; a new file gets
//   0666 less the umask, as any created file does.
// - A symlink is followed to the file it finally names, which is the one replaced; the links
//   stay as they are. A dangling link creates the file it names.
// - A regular file with more than one link (hard links), or whose owner, group or mode cannot be
//   put on a temporary (someone else's file that the user may write, a folder the user may not
//   write), is written in place: renaming would break the sharing or change the owner. Its
//   space is reserved first (posix_fallocate) so that a full disk refuses before any byte of it
//   changes; an I/O error after that is the one case that can leave it part-written.
// - Anything else (a character or block device such as /dev/null, a FIFO, a terminal) is opened
//   and written in place, never replaced. The tool's own standard output or error, named as
//   /dev/stdout or /dev/fd/1 while it is a regular file, is written through that descriptor, so
//   that `>> log` still appends.
// - A folder is refused ("is a folder"); so is an existing target the user may not write
//   ("Permission denied"), checked on the target itself. Root may write any file, but a file
//   that grants write permission to nobody (mode 0444) is taken as a request not to change it
//   and is refused for root too.
//
// Nothing reaches the target unless the whole run went well, and the content is never held
// whole in memory: for a file that is replaced it goes into the temporary as it is written
// (Stream), and the temporary takes the target's name on Commit; for every other kind it is
// held until Commit (a SpillBuffer: in memory up to its kHeldInMemory bytes, beyond that in an
// unnamed temporary file), and then written to the target. Before Commit no target is touched;
// the destructor of an uncommitted output removes its temporary. SIGINT, SIGTERM, SIGHUP and
// SIGPIPE remove every live temporary and then end the process with the signal's status (unless
// the signal was ignored when the tool started, as under nohup).
//
// On Windows the old simple rules remain: a regular or new file is replaced through a temporary
// in its folder, anything else is written in place, a read-only file is refused.
class OutputFile {
public:
    // Looks at `path`; throws OutputError for a folder, an unwritable target or a failed lookup.
    // `shown` is the path as messages give it (one printable line).
    OutputFile(const std::string& path, const std::string& shown);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // True when this output and `other` (a path) are the same existing regular file (same device
    // and inode: through ./, .., a symlink or a hard link too). A same device or FIFO is not the
    // same file in this sense: writing one does not overwrite the other.
    bool IsSameFileAs(const std::string& other) const;
    // The same for another output, by the identities both found when they were made.
    bool IsSameFileAs(const OutputFile& other) const;
    // The same for an open descriptor (standard input or output); false on Windows.
    bool IsSameFileAsDescriptor(int fd) const;
    // True when this output and `other` (a path) are the same existing FIFO: reading one while
    // opening the other for writing would wait for the process itself. False on Windows.
    bool IsSameFifoAs(const std::string& other) const;

    // The file that is written, as an absolute path with every symlink that exists resolved:
    // two outputs with the same one are the same file, existing or not.
    std::string CanonicalTarget() const;

    // Creates the temporary or opens the target. Throws OutputError.
    void Open();
    // Where the content goes: the temporary (once Open), or what is held for Commit. A failed
    // write sets the stream's badbit; Prepare then reports the system's reason.
    std::ostream& Stream() { return m_stream; }
    // Makes the content whole where it waits, changing nothing at the target: the last of it
    // passed on and the stream's state checked (a failed stream is an error, never a short
    // output), a temporary on the disk and closed, an in-place target's space reserved. Throws
    // OutputError with the system's reason, OutOfMemory when memory ran out.
    void Prepare();
    // True when Commit writes into the target itself (in place, a device, a descriptor) rather
    // than renaming a whole temporary over it; known once Open.
    bool WritesInPlace() const { return m_kind != Kind::Replace; }
    // Puts the content at the target, after Prepare (done here if it was not). Renaming a
    // temporary cannot leave the target part-written. Writing in place can: an I/O error or the
    // end of the process part-way leaves part new, part old content. The cleanup signals
    // (SIGINT, SIGTERM, SIGHUP, SIGPIPE) are therefore blocked while a regular file is written
    // in place and unblocked after, so that a signal then takes effect once the file holds the
    // whole new content; a device or FIFO is written with them unblocked, since its reader may
    // never come. Throws OutputError, with the system's reason.
    void Commit();

    // For tests: called after each piece written in place into a regular file, with the cleanup
    // signals blocked. Null: nothing is called.
    static void (*s_afterInPlacePiece)();

private:
    enum class Kind { Replace, InPlace, Device, Descriptor };

    [[noreturn]] void Fail(const std::string& reason) const;
    // The same with the system's reason for `error` (an errno value).
    [[noreturn]] void Fail(int error) const;
    // Passes on what the stream still buffers and checks that it has all; see Prepare.
    void CheckContent();
#ifdef _WIN32
    // Writes everything held to `where`, truncating it. Throws OutputError.
    void WriteHeldTo(const std::filesystem::path& where);
#endif
    void DropTemporary();
    // True when this output exists as a regular file and `mode`, `device` and `inode` (stat
    // fields) are those of that same file (POSIX).
    bool IsRegularFileWith(unsigned mode, unsigned long long device,
                           unsigned long long inode) const;

    std::string m_shown;
    std::string m_target;  // what is opened or replaced: symlinks resolved for a regular file
    Kind m_kind = Kind::Replace;
    bool m_exists = false;
    // The content on its way: held for Commit (in a SpillBuffer), or, once SendTo, straight to
    // a sink (the temporary). Writes gather in a put area of kPieceBytes first.
    class Content : public std::streambuf {
    public:
        // Takes a piece; false with errno set.
        using Sink = std::function<bool(const char* data, std::size_t size)>;

        Content();

        // From now on, what is written goes straight to `sink`, what is held first.
        void SendTo(Sink sink);
        // Passes on what is buffered; false with the first error's errno (also for an earlier
        // failed write).
        bool Flush();
        // The bytes held so far; what went straight to a sink is not counted.
        unsigned long long HeldSize() const { return m_held.Size(); }
        // Hands every held piece to `use`; see SpillBuffer::ForEachPiece.
        bool ForEachPiece(const SpillBuffer::PieceUse& use) { return m_held.ForEachPiece(use); }

    protected:
        int_type overflow(int_type c) override;
        std::streamsize xsputn(const char* data, std::streamsize size) override;
        int sync() override;

    private:
        bool Put(const char* data, std::size_t size);

        std::string m_buffer;  // written, not yet passed on
        Sink m_sink;           // where it goes straight; empty: held
        SpillBuffer m_held;
        int m_error = 0;  // the first write's failure
    };

    Content m_content;
    std::ostream m_stream{&m_content};
    int m_fd = -1;    // the temporary or the opened target
    int m_slot = -1;  // the temporary's entry in the signal handler's table
    std::string m_temporary;
    bool m_prepared = false;
    bool m_committed = false;
    // The existing target's identity and ownership (POSIX stat fields, widened).
    unsigned long long m_device = 0;
    unsigned long long m_inode = 0;
    unsigned m_mode = 0;
    long long m_owner = -1;
    long long m_group = -1;
};

}  // namespace tamo::tool
