# Compares what a shared library exports with a list of demangled signatures, one per line.
#
#   cmake -DLIBRARY=<file> -DEXPECTED=<list> -DFORMAT=elf -DNM=<nm> -P CheckExports.cmake
#   cmake -DLIBRARY=<file> -DEXPECTED=<list> -DFORMAT=pe -DOBJDUMP=<objdump> -DCXXFILT=<c++filt>
#         -P CheckExports.cmake
#
# ELF: every defined symbol of the dynamic symbol table must be in the list, and every entry of
# the list must be there. PE: the same for the DLL's export table. Spacing inside template
# argument lists ("> >" or ">>") is normalised, so that demanglers of other versions agree.
cmake_minimum_required(VERSION 3.25)

foreach(var LIBRARY EXPECTED FORMAT)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "CheckExports.cmake: ${var} is not set")
    endif()
endforeach()

function(normalise out text)
    string(REGEX REPLACE "[ \t\r]+$" "" text "${text}")
    string(REPLACE "> >" ">>" text "${text}")
    string(REPLACE "> >" ">>" text "${text}")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

if(FORMAT STREQUAL "elf")
    execute_process(COMMAND ${NM} -D --defined-only --demangle ${LIBRARY}
        OUTPUT_VARIABLE listing RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${NM} failed on ${LIBRARY}")
    endif()
    string(REPLACE "\n" ";" lines "${listing}")
    set(exported)
    foreach(line IN LISTS lines)
        # "<address> <type> <name>"
        if(line MATCHES "^[0-9a-fA-F]+ [A-Za-z] (.+)$")
            list(APPEND exported "${CMAKE_MATCH_1}")
        endif()
    endforeach()
elseif(FORMAT STREQUAL "pe")
    execute_process(COMMAND ${OBJDUMP} -p ${LIBRARY}
        OUTPUT_VARIABLE listing RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${OBJDUMP} failed on ${LIBRARY}")
    endif()
    # The names follow the "[Ordinal/Name Pointer] Table" heading, one "[  n] name" per line.
    string(REGEX REPLACE ".*\\[Ordinal/Name Pointer\\] Table[^\n]*\n" "" table "${listing}")
    string(REPLACE "\n" ";" lines "${table}")
    set(mangled)
    foreach(line IN LISTS lines)
        if(line MATCHES "^[ \t]*\\[ *[0-9]+\\] (.+)$")
            list(APPEND mangled "${CMAKE_MATCH_1}")
        elseif(NOT line STREQUAL "")
            break()
        endif()
    endforeach()
    set(exported)
    foreach(name IN LISTS mangled)
        execute_process(COMMAND ${CXXFILT} ${name} OUTPUT_VARIABLE demangled
            OUTPUT_STRIP_TRAILING_WHITESPACE)
        list(APPEND exported "${demangled}")
    endforeach()
else()
    message(FATAL_ERROR "CheckExports.cmake: FORMAT must be elf or pe")
endif()

file(STRINGS ${EXPECTED} expected_lines)
set(expected)
foreach(line IN LISTS expected_lines)
    normalise(line "${line}")
    if(NOT line STREQUAL "")
        list(APPEND expected "${line}")
    endif()
endforeach()

set(actual)
foreach(line IN LISTS exported)
    normalise(line "${line}")
    list(APPEND actual "${line}")
endforeach()

set(failed FALSE)
foreach(symbol IN LISTS actual)
    if(NOT symbol IN_LIST expected)
        message(SEND_ERROR "exported but not expected: ${symbol}")
        set(failed TRUE)
    endif()
endforeach()
foreach(symbol IN LISTS expected)
    if(NOT symbol IN_LIST actual)
        message(SEND_ERROR "expected but not exported: ${symbol}")
        set(failed TRUE)
    endif()
endforeach()
list(LENGTH actual count)
if(failed)
    message(FATAL_ERROR "${LIBRARY}: the exports differ from ${EXPECTED}")
endif()
message(STATUS "${LIBRARY}: exactly the ${count} expected symbols are exported")
