# Settings of Windows builds (MinGW-w64 cross build, or Visual Studio), included by the top-level
# CMakeLists.txt before any target is declared.

# Version resources of the DLLs (cmake/VersionResource.cmake).
enable_language(RC)
include(${CMAKE_CURRENT_LIST_DIR}/VersionResource.cmake)

# DLLs are named as Visual Studio names them (TamoGeometryVEK.dll, not libTamoGeometryVEK.dll),
# whatever the compiler: the host loads the add-in's DLLs by name.
set(CMAKE_SHARED_LIBRARY_PREFIX "")
set(CMAKE_IMPORT_LIBRARY_PREFIX "")

if(MINGW)
    # One C++ runtime for the whole process: libstdc++ and libgcc are linked as DLLs (MinGW's
    # default for C++, made explicit here), never statically. Linked statically, each DLL would
    # carry its own copy of them, with its own unwinder and its own state of the standard
    # library, and GCC supports exceptions thrown in one module and caught in another only
    # when all modules share the one libgcc DLL. Exceptions and std:: objects (std::function,
    # std::wstring, containers of owners) do cross the project's DLL boundaries.
    add_link_options($<$<LINK_LANGUAGE:CXX>:-shared-libgcc>)
    include(${CMAKE_CURRENT_LIST_DIR}/MinGWRuntime.cmake)
endif()

# A cross build whose tests run under Wine (cmake/wine-run.sh as the emulator).
if(CMAKE_CROSSCOMPILING AND BUILD_TESTING
        AND CMAKE_CROSSCOMPILING_EMULATOR MATCHES "wine-run\\.sh")
    # The build folder's Wine prefix is made now, once (it takes a few seconds), so that no test,
    # and no test listing of gtest_discover_tests with its timeout, waits for it.
    list(GET CMAKE_CROSSCOMPILING_EMULATOR 1 tamo_wine_prefix)
    if(NOT EXISTS ${tamo_wine_prefix}/system.reg)
        message(STATUS "Creating the Wine prefix ${tamo_wine_prefix}")
        execute_process(COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} --prepare
            RESULT_VARIABLE status)
        if(NOT status EQUAL 0)
            message(FATAL_ERROR "Wine could not create ${tamo_wine_prefix}: the tests cannot run")
        endif()
    endif()
    # Tests are listed when ctest runs, not after each link: a parallel build would otherwise
    # start Wine next to the compilers, against the listing's timeout.
    set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
endif()
