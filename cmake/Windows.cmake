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
