// The benchmark executable: the library against direct platform calls, and the stand-in
// against Boost.Geometry, in one run so that every ratio compares numbers taken side by side.

#include <benchmark/benchmark.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "BenchRegistry.h"
#include "BrelDevService/DebugMessageMgr.h"

int main(int argc, char** argv) {
#if defined(__GLIBC__)
    // Large blocks come from a heap that stays mapped: by default glibc maps each block of more
    // than 128 KiB afresh, raising that threshold as such blocks are freed, and hands memory
    // back at the top of the heap, so whether a loop copy of a few MiB meets page faults would
    // depend on what ran before it rather than on the code measured. Blocks above 32 MiB (the
    // most glibc allows for the threshold) are still mapped for each use, on both sides alike.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
#endif
    // The shapes are well formed, so no warning is expected; should one come, it costs the
    // same on both sides of a pair and prints nothing.
    const brel::ScopedDebugSink quiet([](const brel::DebugWarning&) {});
    tamo::bench::RegisterOperationBenchmarks();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
