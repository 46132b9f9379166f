# Settings of the WebAssembly build (emscripten; the wasm preset), included by the top-level
# CMakeLists.txt before any target is declared.
#
# Exceptions work as in the native builds: emscripten turns them off unless asked (then every
# InputError would end the module with "exiting due to exception"), and WebAssembly's own
# exception instructions are smaller and faster than emscripten's JavaScript emulation.
add_compile_options(-fwasm-exceptions)
add_link_options(-fwasm-exceptions)

# No -pthread: a page opened from file:// is not cross-origin isolated and so has no shared
# memory, hence no threads; the tool analyses on one job there (analysis/Pipeline.cpp).

if(BUILD_SHARED_LIBS)
    message(FATAL_ERROR "A WebAssembly build links the libraries statically: BUILD_SHARED_LIBS=OFF")
endif()

# The analyser page's unpacker (tools/tamo-polygon/analyser/LzmaUnpack.c) is C, built on the LZMA
# SDK's decoder that Debian's lzma-dev installs as source.
enable_language(C)
