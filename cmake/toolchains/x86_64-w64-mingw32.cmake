# Cross build for 64-bit Windows with MinGW-w64 (Debian's g++-mingw-w64-x86-64-posix), tests run
# under Wine:
#   cmake --workflow --preset windows
# The posix threads variant of the compiler is the one with std::thread and std::mutex; its C++
# runtime (libstdc++-6.dll, libgcc_s_seh-1.dll, libwinpthread-1.dll) is linked as DLLs, which the
# build copies beside the executables (see cmake/MinGWRuntime.cmake).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TAMO_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TAMO_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TAMO_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${TAMO_MINGW_TRIPLET}-windres)
find_program(CMAKE_OBJDUMP NAMES ${TAMO_MINGW_TRIPLET}-objdump)

# Libraries, headers and packages come from the MinGW sysroot only, never from the build machine;
# programs (code generators, Wine) from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${TAMO_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# ctest and gtest_discover_tests start the test executables through Wine, in a Wine prefix of the
# build folder's own (cmake/wine-run.sh creates it on first use).
get_filename_component(_tamo_wine_run ${CMAKE_CURRENT_LIST_DIR}/../wine-run.sh ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${_tamo_wine_run} ${CMAKE_BINARY_DIR}/wineprefix)
