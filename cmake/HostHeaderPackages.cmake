# Header-only packages of the build machine, for a cross build.
#
# Boost and nlohmann-json are header-only where the project uses them (Boost.Geometry in a test,
# nlohmann-json in the tool), and their headers serve any target. But their package files point
# at the build machine's /usr/include, which a cross build must not search: it holds the build
# machine's C library. So each package is offered here through a folder of the build tree that
# holds only that package's header folder (a link to it), as an imported target of the usual
# name, and find_package(<Package>) is answered with it: a package configuration file in
# CMAKE_FIND_PACKAGE_REDIRECTS_DIR is found before any other. A package whose headers are not
# installed is left to find_package as usual (and so is not found).

set(TAMO_HOST_INCLUDE_DIR /usr/include
    CACHE PATH "Where the build machine's header-only packages are (cross builds)")

# tamo_offer_host_headers(<Package> <header folder> <version> <target>...)
function(tamo_offer_host_headers package folder version)
    set(source ${TAMO_HOST_INCLUDE_DIR}/${folder})
    if(NOT IS_DIRECTORY ${source})
        return()
    endif()
    set(include_dir ${CMAKE_BINARY_DIR}/_deps/host-headers/${package})
    file(MAKE_DIRECTORY ${include_dir})
    if(NOT EXISTS ${include_dir}/${folder})
        file(CREATE_LINK ${source} ${include_dir}/${folder} SYMBOLIC)
    endif()

    string(TOLOWER ${package} name)
    set(config "# Written by cmake/HostHeaderPackages.cmake: the headers of ${source}.\n")
    foreach(target IN LISTS ARGN)
        string(APPEND config
            "if(NOT TARGET ${target})\n"
            "    add_library(${target} INTERFACE IMPORTED)\n"
            "    set_target_properties(${target} PROPERTIES\n"
            "        INTERFACE_INCLUDE_DIRECTORIES \"${include_dir}\")\n"
            "endif()\n")
    endforeach()
    string(APPEND config
        "set(${package}_FOUND TRUE)\n"
        "set(${package}_VERSION ${version})\n"
        "set(${package}_INCLUDE_DIRS \"${include_dir}\")\n")
    file(WRITE ${CMAKE_FIND_PACKAGE_REDIRECTS_DIR}/${name}-config.cmake "${config}")
    file(WRITE ${CMAKE_FIND_PACKAGE_REDIRECTS_DIR}/${name}-config-version.cmake
        "set(PACKAGE_VERSION ${version})\n"
        "if(PACKAGE_FIND_VERSION VERSION_GREATER PACKAGE_VERSION)\n"
        "    set(PACKAGE_VERSION_COMPATIBLE FALSE)\n"
        "else()\n"
        "    set(PACKAGE_VERSION_COMPATIBLE TRUE)\n"
        "    if(PACKAGE_FIND_VERSION STREQUAL PACKAGE_VERSION)\n"
        "        set(PACKAGE_VERSION_EXACT TRUE)\n"
        "    endif()\n"
        "endif()\n")
endfunction()

# The version a header states with "#define <macro> <number>".
function(tamo_header_number out header macro)
    set(number "")
    if(EXISTS ${header})
        file(STRINGS ${header} line REGEX "#define ${macro} +[0-9]+")
        string(REGEX MATCH "[0-9]+" number "${line}")
    endif()
    set(${out} "${number}" PARENT_SCOPE)
endfunction()

tamo_header_number(boost_version ${TAMO_HOST_INCLUDE_DIR}/boost/version.hpp BOOST_VERSION)
if(boost_version)
    math(EXPR major "${boost_version} / 100000")
    math(EXPR minor "${boost_version} / 100 % 1000")
    math(EXPR patch "${boost_version} % 100")
    tamo_offer_host_headers(Boost boost ${major}.${minor}.${patch} Boost::headers Boost::boost)
endif()

set(json_abi ${TAMO_HOST_INCLUDE_DIR}/nlohmann/detail/abi_macros.hpp)
if(NOT EXISTS ${json_abi})
    set(json_abi ${TAMO_HOST_INCLUDE_DIR}/nlohmann/json.hpp)
endif()
tamo_header_number(json_major ${json_abi} NLOHMANN_JSON_VERSION_MAJOR)
tamo_header_number(json_minor ${json_abi} NLOHMANN_JSON_VERSION_MINOR)
tamo_header_number(json_patch ${json_abi} NLOHMANN_JSON_VERSION_PATCH)
if(NOT json_major STREQUAL "")
    tamo_offer_host_headers(nlohmann_json nlohmann ${json_major}.${json_minor}.${json_patch}
        nlohmann_json::nlohmann_json)
endif()
