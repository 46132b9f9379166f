# Compares the ABI of a built library with the baseline committed to the repository, or writes
# that baseline. libabigail's abidw reads the library's DWARF (a build with -g) and the public
# headers; abidiff then reports any change of an exported function's signature or of the layout
# of a type reachable from one (OwnerPtr, Vector2d, Box3d, std::function, ...).
#
#   cmake -DABIDW=<abidw> -DABIDIFF=<abidiff> -DLIBRARY=<lib.so> -DBASELINE=<file.abi>
#         -DCURRENT=<scratch.abi> "-DHEADER_DIRS=<dir;dir;...>" [-DUPDATE=ON] -P CheckAbi.cmake
cmake_minimum_required(VERSION 3.25)

set(headers)
foreach(dir IN LISTS HEADER_DIRS)
    list(APPEND headers --headers-dir ${dir})
endforeach()
if(UPDATE)
    set(CURRENT ${BASELINE})
endif()
# No source locations, no path of the library or of the build folder, and the translation
# unit by its file name only: the baseline is the same from any clone in any folder.
execute_process(
    COMMAND ${ABIDW} --no-show-locs --no-corpus-path --no-comp-dir-path --short-locs ${headers}
        --out-file ${CURRENT} ${LIBRARY}
    RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "abidw failed (${status}) on ${LIBRARY}")
endif()
if(UPDATE)
    message(STATUS "ABI baseline written: ${BASELINE}")
    return()
endif()

execute_process(COMMAND ${ABIDIFF} ${BASELINE} ${CURRENT}
    RESULT_VARIABLE status OUTPUT_VARIABLE report ERROR_VARIABLE report)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "The ABI differs from the baseline ${BASELINE} (abidiff status ${status}):\n"
        "${report}\n"
        "If the change is intended, it needs a new major version; see docs/development.md, "
        "Versions and the ABI.")
endif()
message(STATUS "ABI matches the baseline")
