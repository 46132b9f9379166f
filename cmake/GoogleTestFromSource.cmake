# GoogleTest and GoogleMock for a cross build.
#
# The build machine's GoogleTest libraries are built for the build machine, so a cross build
# compiles GoogleTest and GoogleMock itself, from the sources that Debian's googletest package
# ships (nothing is downloaded), as static libraries linked into each test executable. The
# targets are GoogleTest's own GTest::gtest, GTest::gtest_main, GTest::gmock and
# GTest::gmock_main, and find_package(GTest) in the tests is answered with them: a package
# configuration file in CMAKE_FIND_PACKAGE_REDIRECTS_DIR is found before any other.
#
# A native build uses this too when given TAMO_GOOGLETEST_SOURCE_DIR (a GoogleTest source tree,
# e.g. for Visual Studio without a package manager).

set(TAMO_GOOGLETEST_SOURCE_DIR /usr/src/googletest
    CACHE PATH "GoogleTest sources to build the tests against (Debian package googletest)")
if(NOT EXISTS ${TAMO_GOOGLETEST_SOURCE_DIR}/CMakeLists.txt)
    message(FATAL_ERROR
        "No GoogleTest sources in ${TAMO_GOOGLETEST_SOURCE_DIR}: a cross build compiles "
        "GoogleTest from them (scripts/install-deps.sh windows installs them).")
endif()

# GoogleTest's own CMakeLists.txt asks for old policies; its options take the values set here.
set(CMAKE_POLICY_DEFAULT_CMP0077 NEW)
set(BUILD_GMOCK ON)
set(INSTALL_GTEST OFF)
set(gtest_force_shared_crt ON)  # MSVC: the DLL C runtime, as the project's own targets use
# Only what the tests link is built; SYSTEM keeps GoogleTest's headers out of the project's
# warnings.
add_subdirectory(${TAMO_GOOGLETEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/_deps/googletest
    EXCLUDE_FROM_ALL SYSTEM)
# GoogleTest's sources are not held to the project's warnings-as-errors.
set_target_properties(gtest gtest_main gmock gmock_main PROPERTIES COMPILE_WARNING_AS_ERROR OFF)

file(STRINGS ${TAMO_GOOGLETEST_SOURCE_DIR}/CMakeLists.txt _tamo_gtest_version_line
    REGEX "set\\(GOOGLETEST_VERSION [0-9.]+\\)")
string(REGEX MATCH "[0-9][0-9.]*" _tamo_gtest_version "${_tamo_gtest_version_line}")
file(WRITE ${CMAKE_FIND_PACKAGE_REDIRECTS_DIR}/gtest-config.cmake
    "# Written by cmake/GoogleTestFromSource.cmake: GoogleTest is built in this build.\n"
    "set(GTest_FOUND TRUE)\n")
file(WRITE ${CMAKE_FIND_PACKAGE_REDIRECTS_DIR}/gtest-config-version.cmake
    "set(PACKAGE_VERSION ${_tamo_gtest_version})\n"
    "set(PACKAGE_VERSION_COMPATIBLE TRUE)\n"
    "if(PACKAGE_FIND_VERSION STREQUAL PACKAGE_VERSION)\n"
    "    set(PACKAGE_VERSION_EXACT TRUE)\n"
    "endif()\n"
    "if(PACKAGE_FIND_VERSION VERSION_GREATER PACKAGE_VERSION)\n"
    "    set(PACKAGE_VERSION_COMPATIBLE FALSE)\n"
    "endif()\n")
