#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Analysis.h"
#include "Plan.h"

namespace tamo::tool {

// One thing the reader handed on, in its place in the input: a polygon with its report once it
// has been analysed, or a note about input that was read but not used.
struct PipelineItem {
    bool isNote = false;
    std::string note;
    PlanPolygon polygon;
    PolygonReport report;
};

// Analyses polygons on `jobs` threads and hands every item on, polygon or note, in the order it
// was submitted, on the submitting thread: the order, and so every byte written from it, is
// that of one job. With one job no thread is started and each polygon is analysed as it is
// submitted.
//
// Memory: at most Window() items are held at once (submitted and not yet handed on), so the
// reader waits for the slowest polygon in the window rather than running ahead of it; a polygon
// is dropped as soon as `deliver` returns. Failures (an Analyse that threw, an exception from
// `deliver`) reach the submitting thread in input order, from Submit or Finish; the other
// threads then stop after the polygon they are on, and nothing after the failed item is handed on.
// Analyse needs a WarningRoute alive around the pipeline for its warnings to reach the reports.
class AnalysisPipeline {
public:
    using Deliver = std::function<void(PipelineItem&)>;

    AnalysisPipeline(unsigned jobs, Deliver deliver);
    ~AnalysisPipeline();
    AnalysisPipeline(const AnalysisPipeline&) = delete;
    AnalysisPipeline& operator=(const AnalysisPipeline&) = delete;

    void SubmitPolygon(PlanPolygon&& polygon, const std::string& source, int index);
    void SubmitNote(const std::string& note);
    // Hands on everything still held; call it before reading on from a state that needs it all.
    void Finish();

    std::size_t Window() const { return m_window; }

private:
    struct Slot {
        PipelineItem item;
        std::string source;
        int index = 0;
        bool done = false;
        std::exception_ptr error;
    };

    void Submit(std::unique_ptr<Slot> slot, bool analyse);
    void DeliverReady(bool wait, std::size_t keep);
    void Work();
    void Stop();

    Deliver m_deliver;
    std::size_t m_window;
    std::vector<std::thread> m_threads;
    std::mutex m_mutex;
    std::condition_variable m_workReady;
    std::condition_variable m_slotDone;
    std::deque<std::unique_ptr<Slot>> m_inOrder;  // submitted, not yet handed on
    std::deque<Slot*> m_waiting;                  // submitted, not yet taken by a thread
    bool m_stop = false;
};

// The number of jobs when none is asked for: the machine's hardware threads, at least 1.
unsigned DefaultJobs();

}  // namespace tamo::tool
