#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "cli/Cli.h"

#ifdef _WIN32
#include <io.h>
#define TAMO_ISATTY _isatty
#define TAMO_FILENO _fileno
#else
#include <fcntl.h>
#include <unistd.h>
#define TAMO_ISATTY isatty
#define TAMO_FILENO fileno

namespace {

// A standard descriptor that was closed when the tool started is taken by /dev/null, opened the
// wrong way round (read-only for output, write-only for input): every use of it then fails with
// EBADF, as on the closed descriptor, and no file the tool opens can land on it and receive, say,
// the report meant for standard output.
void HoldClosedStandardDescriptors() {
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            const int held = open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
            if (held >= 0 && held != fd) {
                dup2(held, fd);
                close(held);
            }
        }
    }
}

}  // namespace
#endif

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#include <sys/stat.h>

// emscripten's C library answers from its own file system, not from the process it runs in:
// its standard descriptors are terminals even where node's are redirected, and its umask
// starts at 0777 (every output would be made with mode 000). Both are asked of node instead;
// a browser has no terminal, and its in-memory files get the usual 022.
// clang-format off
EM_JS(int, HostStderrIsTerminal, (), {
    return typeof process !== 'undefined' && process.stderr && process.stderr.isTTY ? 1 : 0;
});
EM_JS(int, HostUmask, (), {
    return typeof process !== 'undefined' && typeof process.umask === 'function' ? process.umask()
                                                                                 : 0x12;
});
// clang-format on
#endif

int main(int argc, char** argv) {
#ifndef _WIN32
    HoldClosedStandardDescriptors();
#endif
#ifdef __EMSCRIPTEN__
    umask(static_cast<mode_t>(HostUmask()));
#endif
    const std::vector<std::string> args(argv + 1, argv + argc);
    // A progress line helps a person waiting at a terminal and would only clutter a log.
#ifdef __EMSCRIPTEN__
    const bool stderrIsTerminal = HostStderrIsTerminal() != 0;
#else
    const bool stderrIsTerminal = TAMO_ISATTY(TAMO_FILENO(stderr)) != 0;
#endif
    int status = tamo::tool::Run(args, std::cin, std::cout, std::cerr, stderrIsTerminal);
    // Run writes and checks standard output itself; this catches what is still buffered or an
    // error the stream no longer shows.
    errno = 0;
    const bool wroteOutputs =
        status == tamo::tool::kExitOk || status == tamo::tool::kExitUnmatchedLayer;
    if (wroteOutputs && (std::fflush(stdout) != 0 || std::ferror(stdout) != 0)) {
        std::cerr << "tamo-polygon: write error: " << std::strerror(errno != 0 ? errno : EIO)
                  << '\n';
        status = tamo::tool::kExitBadInput;
    }
    return status;
}
