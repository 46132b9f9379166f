/*
 * Samples a wall clock and the calling thread's CPU clock at construction and reports the
 * differences since then, so the object must be constructed and reported on the same thread.
 */
#include "cli/RunStats.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace tamo::tool {

namespace {

// Seconds of CPU time of the calling thread; negative where the system cannot tell.
double ThreadCpuSeconds() {
#if defined(CLOCK_THREAD_CPUTIME_ID)
    timespec now{};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now) == 0) {
        return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
    }
#endif
    return -1.0;
}

}  // namespace

RunStats::RunStats() : m_start(std::chrono::steady_clock::now()), m_startCpu(ThreadCpuSeconds()) {}

void RunStats::Report(std::ostream& err, double readSeconds) const {
    // A negative start means there is no thread clock; subtracting it would yield a meaningless
    // busy time.
    if (std::getenv("TAMO_POLYGON_STATS") == nullptr || m_startCpu < 0.0) {
        return;
    }
    const double busy = ThreadCpuSeconds() - m_startCpu;
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
    std::array<char, 192> line{};
    // The percentage is rounded to a whole number: 0.61 s of 2.40 s is 25.4, shown as 25. A zero
    // wall time gives 0 instead of a division by zero.
    std::snprintf(line.data(), line.size(),
                  "tamo-polygon: stats: reading thread busy %.2f s of a %.2f s run (%.0f %%), "
                  "features read on the other threads %.2f s\n",
                  busy, wall, wall > 0.0 ? 100.0 * busy / wall : 0.0, readSeconds);
    err << line.data();
}

}  // namespace tamo::tool
