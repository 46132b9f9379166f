# Packages made with CPack from one build (the `package` workflow preset):
#   Linux:   three Debian packages, as Debian splits a shared library:
#              libtamogeometryvek<major>   the shared libraries (the add-in's and the platform's)
#              libtamogeometryvek-dev      headers, the unversioned .so links, CMake package files
#              tamo-polygon                the command-line tool
#   Windows: one zip (MinGW-w64 build) with the DLLs and MinGW's runtime DLLs, the import
#            libraries, headers, CMake package files and tamo-polygon.exe, and the licence texts
#            of the runtime DLLs it redistributes.
# Every package carries the project's version (CMakeLists.txt's project()), README, CHANGELOG
# and licence.

set(CPACK_PACKAGE_NAME tamogeometryvek)
set(CPACK_PACKAGE_VENDOR "The TamoGeometryVEK developers")
set(CPACK_PACKAGE_CONTACT "TamoGeometryVEK developers <tamogeometryvek@users.noreply.example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_CHECKSUM SHA256)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)

set(tamo_runtime_package lib${CPACK_PACKAGE_NAME}${PROJECT_VERSION_MAJOR})

if(WIN32)
    set(CPACK_GENERATOR ZIP)
    set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)
    set(CPACK_PACKAGE_FILE_NAME ${PROJECT_NAME}-${PROJECT_VERSION}-windows-x86_64)
    set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
    install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/README.md
        ${PROJECT_SOURCE_DIR}/CHANGELOG.md
        DESTINATION . COMPONENT Runtime)
    if(MINGW)
        # The licences of the runtime DLLs that cmake/MinGWRuntime.cmake installs, as the
        # Debian packages that provide them state them: libstdc++ and libgcc (GPL 3 with the GCC
        # Runtime Library Exception) and libwinpthread (mingw-w64, expat licence).
        set(licences licences)
        foreach(pair
                "gcc-mingw-w64-x86-64-posix-runtime:libstdc++-6.dll and libgcc_s_seh-1.dll"
                "mingw-w64-x86-64-dev:libwinpthread-1.dll")
            string(REPLACE ":" ";" pair "${pair}")
            list(GET pair 0 debian_package)
            set(copyright /usr/share/doc/${debian_package}/copyright)
            if(NOT EXISTS ${copyright})
                message(FATAL_ERROR "${copyright} (the licence of MinGW's runtime DLLs) is missing")
            endif()
            install(FILES ${copyright} DESTINATION ${licences}
                RENAME ${debian_package}.copyright.txt COMPONENT Runtime)
        endforeach()
        install(FILES /usr/share/common-licenses/GPL-3 DESTINATION ${licences}
            RENAME GPL-3.txt COMPONENT Runtime)
    endif()
else()
    set(CPACK_GENERATOR DEB)
    set(CPACK_DEB_COMPONENT_INSTALL ON)
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://example.org/tamogeometryvek")
    # dpkg-shlibdeps finds the project's own libraries in the staging folder of the runtime
    # package; the packages' dependencies on each other are stated exactly below.
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS
        ${PROJECT_BINARY_DIR}/lib)
    set(exact "(= ${PROJECT_VERSION})")

    set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME ${tamo_runtime_package})
    set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
    set(CPACK_DEBIAN_RUNTIME_DESCRIPTION
        "${PROJECT_DESCRIPTION} (shared libraries)
 TamoGeometryVEK answers questions about planar polygons (loops of lines and
 circular arcs) for the formwork add-in of a building-modelling application:
 boxes, orientation, centroids, curve counts, rectangles, long edges and the
 closing of open chains. This package holds the shared libraries: the add-in's
 library and the platform's modules it runs on (with their stand-in geometry).")
    # The shlibs file tells dpkg-shlibdeps of packages built against these libraries what to
    # depend on; the trigger has ldconfig run once after the libraries are installed or removed.
    set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
    set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/packaging/debian/triggers)

    set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME lib${CPACK_PACKAGE_NAME}-dev)
    set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
    set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "${tamo_runtime_package} ${exact}")
    set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION
        "${PROJECT_DESCRIPTION} (development files)
 Headers of TamoGeometryVEK and of the platform's interfaces, the links to the
 shared libraries and the CMake package files: find_package(TamoGeometryVEK)
 gives the target Tamo::TamoGeometryVEK.")

    set(CPACK_DEBIAN_TOOL_PACKAGE_NAME tamo-polygon)
    set(CPACK_DEBIAN_TOOL_PACKAGE_SECTION utils)
    set(CPACK_DEBIAN_TOOL_PACKAGE_DEPENDS "${tamo_runtime_package} ${exact}")
    set(CPACK_DEBIAN_TOOL_DESCRIPTION
        "Checks plans of polygons with TamoGeometryVEK
 tamo-polygon reads plans (its own JSON format, GeoJSON) and reports what
 TamoGeometryVEK answers for every polygon and loop, as a table or JSON, with
 the library's warnings, and draws the answers as SVG.")

    # Each package's documentation folder: the copyright file Debian asks for (the MIT licence
    # in Debian's machine-readable form), the changelog in Debian's format (changelog.gz: the
    # packages are native, made here and nowhere else) and the project's own README and
    # CHANGELOG.
    set(doc_sources ${PROJECT_BINARY_DIR}/packaging)
    # The build's time, or SOURCE_DATE_EPOCH's where that is set (a reproducible build).
    string(TIMESTAMP changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
    configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/copyright.in
        ${doc_sources}/copyright @ONLY)
    configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/changelog.in
        ${doc_sources}/changelog @ONLY)
    # Compressed here, as the changelog is written, rather than by a build target: `cmake
    # --install` builds nothing, and a build of other targets only (the demo's) would leave the
    # installation without it. gzip -n: no name and time stamp in the archive (lintian checks it).
    find_program(TAMO_GZIP gzip REQUIRED)
    execute_process(COMMAND ${TAMO_GZIP} -9nkf ${doc_sources}/changelog
        RESULT_VARIABLE gzip_status)
    if(NOT gzip_status EQUAL 0)
        message(FATAL_ERROR "gzip failed (${gzip_status}) on ${doc_sources}/changelog")
    endif()
    foreach(component Runtime Development Tool)
        string(TOUPPER ${component} upper)
        set(doc_dir ${CMAKE_INSTALL_DATAROOTDIR}/doc/${CPACK_DEBIAN_${upper}_PACKAGE_NAME})
        install(FILES ${doc_sources}/copyright ${doc_sources}/changelog.gz
            ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/CHANGELOG.md
            DESTINATION ${doc_dir} COMPONENT ${component})
    endforeach()
endif()

# The Windows zip from the same `package` build: a MinGW-w64 cross build of this source tree in
# the build folder's windows/, packed by its own cpack into packages/ beside the .debs.
option(TAMO_PACKAGE_WINDOWS_ZIP "Also cross-build the Windows zip (MinGW-w64) into packages/" OFF)
if(TAMO_PACKAGE_WINDOWS_ZIP AND NOT WIN32)
    include(ExternalProject)
    ExternalProject_Add(windows-zip
        SOURCE_DIR ${PROJECT_SOURCE_DIR}
        BINARY_DIR ${PROJECT_BINARY_DIR}/windows
        CMAKE_ARGS
            -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/toolchains/x86_64-w64-mingw32.cmake
            -DCMAKE_BUILD_TYPE=Release
            -DBUILD_TESTING=OFF
            -DCMAKE_COMPILE_WARNING_AS_ERROR=${CMAKE_COMPILE_WARNING_AS_ERROR}
        INSTALL_COMMAND ${CMAKE_CPACK_COMMAND} --config <BINARY_DIR>/CPackConfig.cmake
            -B ${CPACK_PACKAGE_DIRECTORY}
        BUILD_ALWAYS ON
        USES_TERMINAL_BUILD ON)
endif()

include(CPack)
cpack_add_component(Runtime DISPLAY_NAME "Shared libraries")
cpack_add_component(Development DISPLAY_NAME "Development files" DEPENDS Runtime)
cpack_add_component(Tool DISPLAY_NAME "tamo-polygon" DEPENDS Runtime)
