// The benchmark executable: the library against direct platform calls, and the stand-in
// against Boost.Geometry and GEOS, in one run so that every ratio compares numbers taken side by
// side.
//
// --kernels=NAME runs the stand-in's loops on that kernel set (avx512f, avx2, baseline; see
// StandInMeasures.h) instead of the widest this machine has, to show what the wider registers
// give.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "BenchRegistry.h"
#include "BrelDevService/DebugMessageMgr.h"
#include "StandInMeasures.h"

namespace {

// Takes --kernels=NAME out of the arguments and makes the stand-in use that set; false for a
// set this machine does not run.
bool ChooseKernels(int& argc, char** argv) {
    constexpr const char* kOption = "--kernels=";
    int kept = 1;
    bool chosen = true;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], kOption, std::strlen(kOption)) == 0) {
            const std::string name = argv[i] + std::strlen(kOption);
            if (!brel::standin::UseKernelSet(name)) {
                std::fprintf(stderr, "no kernel set %s on this machine; it runs:", name.c_str());
                for (const std::string& runnable : brel::standin::KernelSetNames()) {
                    std::fprintf(stderr, " %s", runnable.c_str());
                }
                std::fprintf(stderr, "\n");
                chosen = false;
            }
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    argv[kept] = nullptr;
    return chosen;
}

}  // namespace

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
    if (!ChooseKernels(argc, argv)) {
        return 2;
    }
    tamo::bench::RegisterOperationBenchmarks();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
