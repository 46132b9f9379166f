# Copies MinGW-w64's runtime DLLs beside the executables and the project's DLLs (into
# CMAKE_RUNTIME_OUTPUT_DIRECTORY), and installs them with them: Windows finds a program's DLLs
# in the program's own folder, and has no rpath.
#   libstdc++-6.dll     the C++ standard library
#   libgcc_s_seh-1.dll  the compiler's support library (exception unwinding)
#   libwinpthread-1.dll POSIX threads, under std::thread and std::mutex of the posix compiler

set(tamo_mingw_runtime_dlls)
foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
        OUTPUT_VARIABLE source OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
    if(NOT status EQUAL 0 OR NOT IS_ABSOLUTE "${source}" OR NOT EXISTS "${source}")
        message(FATAL_ERROR "${CMAKE_CXX_COMPILER} does not know where ${dll} is")
    endif()
    get_filename_component(source ${source} REALPATH)
    set(copy ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${dll})
    add_custom_command(OUTPUT ${copy}
        COMMAND ${CMAKE_COMMAND} -E copy_if_different ${source} ${copy}
        DEPENDS ${source}
        COMMENT "Copying ${dll} beside the executables")
    list(APPEND tamo_mingw_runtime_dlls ${copy})
    install(FILES ${source} DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Runtime)
endforeach()
add_custom_target(tamo_mingw_runtime ALL DEPENDS ${tamo_mingw_runtime_dlls})
