# Windows version resource (what Explorer shows under Properties > Details, and what
# GetFileVersionInfo reads) for a DLL or executable of the project.
#
#   tamo_add_version_resource(<target> DESCRIPTION <text>)
#
# File and product version are the project's version (PROJECT_VERSION, four fields with the
# missing ones 0), the product name is the project's name. The resource script is configured
# from cmake/version.rc.in into the target's build folder.

set(TAMO_VERSION_RC_TEMPLATE ${CMAKE_CURRENT_LIST_DIR}/version.rc.in)

function(tamo_add_version_resource target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "DESCRIPTION" "")
    if(NOT arg_DESCRIPTION)
        message(FATAL_ERROR "tamo_add_version_resource(${target}): DESCRIPTION is missing")
    endif()
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "SHARED_LIBRARY")
        set(prefix ${CMAKE_SHARED_LIBRARY_PREFIX})
        set(suffix ${CMAKE_SHARED_LIBRARY_SUFFIX})
    elseif(type STREQUAL "EXECUTABLE")
        set(prefix "")
        set(suffix ${CMAKE_EXECUTABLE_SUFFIX})
    else()
        message(FATAL_ERROR "tamo_add_version_resource(${target}): not a DLL or executable")
    endif()
    get_target_property(output_name ${target} OUTPUT_NAME)
    if(NOT output_name)
        set(output_name ${target})
    endif()
    get_target_property(target_prefix ${target} PREFIX)
    if(NOT target_prefix STREQUAL "target_prefix-NOTFOUND")
        set(prefix "${target_prefix}")
    endif()

    set(numbers)
    foreach(field MAJOR MINOR PATCH TWEAK)
        if("${PROJECT_VERSION_${field}}" STREQUAL "")
            list(APPEND numbers 0)
        else()
            list(APPEND numbers ${PROJECT_VERSION_${field}})
        endif()
    endforeach()
    list(JOIN numbers "," TAMO_RC_VERSION_COMMAS)
    set(TAMO_RC_VERSION ${PROJECT_VERSION})
    set(TAMO_RC_TARGET ${target})
    set(TAMO_RC_FILE_NAME ${prefix}${output_name}${suffix})
    set(TAMO_RC_PRODUCT ${PROJECT_NAME})
    set(TAMO_RC_DESCRIPTION ${arg_DESCRIPTION})
    set(script ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
    configure_file(${TAMO_VERSION_RC_TEMPLATE} ${script} @ONLY)
    target_sources(${target} PRIVATE ${script})
    # Debug builds carry the debug flag in the fixed part of the resource.
    set_property(SOURCE ${script} TARGET_DIRECTORY ${target} APPEND PROPERTY
        COMPILE_DEFINITIONS $<$<CONFIG:Debug>:TAMO_RC_DEBUG>)
endfunction()
