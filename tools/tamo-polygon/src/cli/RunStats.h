#pragma once

#include <chrono>
#include <ostream>

namespace tamo::tool {

// How busy the thread that reads the inputs was, for telling whether reading is the serial part
// of a run: its CPU time against the wall time since the check began. Shown only where the
// environment variable TAMO_POLYGON_STATS is set (to anything), as one line on standard error
// once the run has succeeded:
//   "tamo-polygon: stats: reading thread busy 0.61 s of a 2.40 s run (25 %), features read
//   on the other threads 2.10 s"
// the latter the time the pipeline's threads spent reading what the reading thread cut out
// (AnalysisPipeline::ReadSeconds; 0 with one job, where the reading thread reads it all).
// The thread's CPU time is read where the system gives it (POSIX's per-thread clock); elsewhere
// the line is not shown.
class RunStats {
public:
    RunStats();

    // Writes the line, where asked for, about the time up to now.
    void Report(std::ostream& err, double readSeconds) const;

private:
    std::chrono::steady_clock::time_point m_start;
    double m_startCpu = 0.0;
};

}  // namespace tamo::tool
