#include <iostream>
#include <string>
#include <vector>

#include "Cli.h"

#ifdef _WIN32
#include <io.h>
#define TAMO_ISATTY _isatty
#define TAMO_FILENO _fileno
#else
#include <unistd.h>
#define TAMO_ISATTY isatty
#define TAMO_FILENO fileno
#endif

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    // A progress line helps a person waiting at a terminal and would only clutter a log.
    const bool stderrIsTerminal = TAMO_ISATTY(TAMO_FILENO(stderr)) != 0;
    return tamo::tool::Run(args, std::cin, std::cout, std::cerr, stderrIsTerminal);
}
