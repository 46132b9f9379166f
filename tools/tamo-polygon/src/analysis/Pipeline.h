#pragma once

#include <atomic>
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

#include "analysis/Analysis.h"
#include "model/PlanPolygon.h"
#include "readers/DeferredRead.h"

namespace tamo::tool {

// One thing the reader handed on, in its place in the input: a polygon with its report once it
// has been analysed, or a note about input that was read but not used. `text` is what the
// pipeline's Prepare made of the report (a view's text, say), on the thread that analysed it.
struct PipelineItem {
    bool isNote = false;
    Note note;
    PlanPolygon polygon;
    PolygonReport report;
    std::string text;
};

// Reads and analyses polygons on `jobs` threads and hands every item on, polygon or note, in the
// order it was submitted, on the submitting thread: the order, and so every byte written from
// it, is that of one job. With one job no thread is started and each polygon is read, analysed
// (and prepared) as it is submitted; so it is for any `jobs` in a build without threads
// (WebAssembly without shared memory), where an explicit job count is taken and runs as one.
//
// A deferred read (SubmitRead: a feature's bytes that the reader has cut out) is read on a
// thread, its polygons and notes taking its place; so the reading thread only cuts the input,
// and a read's memory is taken and given back on the thread that read it (its bytes, cut on the
// submitting thread, go back there once its batch has been handed on). A read that must come
// after those before it (DeferredRead::afterThoseBefore) runs once they all have. Polygons are
// numbered in order, as submitted and as read: from 0 after BeginInput, each one more than the
// polygon before it unless submitted with an index of its own.
//
// `prepare`, where given, runs right after a polygon's analysis on the same thread, so that
// work that depends on the report alone (formatting it) is shared out too; it must touch
// nothing that another thread writes.
//
// Items go to the threads in batches, closed at kBatchItems items or kBatchVertices vertices
// (a larger polygon is a batch of its own), so that one hand-off serves many small polygons.
// Memory: at most Window() batches are held at once (submitted and not yet handed on), that is
// about Window() * kBatchVertices vertices besides the polygons larger than a batch (and at most
// as many again handed on and waiting for the thread that analysed them to take its next
// batch and release them), so the reader waits for the slowest batch in the window rather than
// running ahead of it; a polygon is released soon after `deliver` returns. Submitted items wait in
// an unfinished batch until it closes or Finish is called. Failures (an Analyse or a prepare that
// threw, an exception from `deliver`) reach the submitting thread in input order, from Submit or
// Finish; the other threads then stop after the batch they are on, and nothing after the failed
// item is handed on. Analyse needs a WarningRoute alive around the pipeline for its warnings to
// reach the reports.
class AnalysisPipeline {
public:
    using Deliver = std::function<void(PipelineItem&)>;
    using Prepare = std::function<void(PipelineItem&)>;

    static constexpr std::size_t kBatchItems = 64;
    static constexpr std::size_t kBatchVertices = 16384;

    AnalysisPipeline(unsigned jobs, Deliver deliver, Prepare prepare = Prepare());
    ~AnalysisPipeline();
    AnalysisPipeline(const AnalysisPipeline&) = delete;
    AnalysisPipeline& operator=(const AnalysisPipeline&) = delete;

    // `index` < 0: the one after the polygon before it.
    void SubmitPolygon(PlanPolygon&& polygon, const std::string& source, int index);
    void SubmitNote(const Note& note);
    // Its polygons are about `source`. An InputError from the read is a failure in its place.
    void SubmitRead(DeferredRead&& read, const std::string& source);
    // The polygons after it are numbered from 0.
    void BeginInput();
    // Hands on everything still held; call it before reading on from a state that needs it all.
    void Finish();

    // In batches; 1 with one job.
    std::size_t Window() const { return m_window; }
    // Whether it has threads of its own (more than one job): only then are reads worth
    // deferring, which costs a copy of their bytes.
    bool HasThreads() const { return !m_threads.empty(); }
    // Seconds of wall time the threads have spent in deferred reads so far, summed over them
    // (a figure for the run's statistics, RunStats).
    double ReadSeconds() const { return static_cast<double>(m_readNanoseconds.load()) * 1e-9; }

private:
    enum class Kind { kPolygon, kNote, kRead, kRestart };
    struct Entry {
        Kind kind = Kind::kPolygon;
        PipelineItem item;
        std::string source;
        int index = -1;
        DeferredRead read;         // kRead
        bool readHere = false;     // a polygon read on a thread, released there
        std::exception_ptr error;  // of a read, Analyse or prepare; nothing after it is handed on
    };
    struct Batch {
        std::vector<Entry> entries;
        // The reads as submitted, kept once read so that the submitting thread, which made them
        // (their bytes, their shared blocks' counts), releases them.
        std::vector<Entry> submitted;
        int worker = -1;  // the thread that read or analysed it last, which releases it
        std::size_t vertices = 0;
        bool reads = false;    // holds reads, not yet read
        bool ordered = false;  // holds a read that comes after those before it
        bool analyse = false;  // holds a polygon, once read
        bool numbered = false;
        bool done = false;
    };

    void Add(Entry&& entry, std::size_t vertices);
    void Close();
    // Runs the batch's reads, their polygons and notes in their place.
    void Read(Batch& batch) const;
    // Numbers the batches read, in order, from the first not numbered, and queues those that
    // hold polygons for their analysis; with the lock held where there are threads.
    // Returns how many it queued.
    std::size_t NumberReady();
    void Number(Batch& batch);
    void Process(Batch& batch) const;
    void DeliverReady(bool wait, std::size_t keep);
    // With the lock held: to the thread that made it, or released here.
    void Release(std::unique_ptr<Batch>&& batch);
    void Work(std::size_t self);
    void Stop();

    Deliver m_deliver;
    Prepare m_prepare;
    std::size_t m_window;
    std::unique_ptr<Batch> m_filling;  // the submitting thread's, not yet in the window
    std::vector<std::thread> m_threads;
    std::mutex m_mutex;
    std::condition_variable m_workReady;
    std::condition_variable m_batchDone;
    std::deque<std::unique_ptr<Batch>> m_inOrder;  // submitted, not yet handed on
    std::deque<Batch*> m_waiting;                  // to be read or analysed, not yet taken
    std::deque<Batch*> m_unnumbered;               // submitted, not yet numbered, in order
    int m_nextIndex = 0;                           // of the next polygon numbered
    bool m_failed = false;                         // a failure has been handed on
    // Handed on, not yet released, by the thread that released each (its worker): memory given
    // back on another thread than the one that took it costs both a lock on the taker's arena
    // of glibc's allocator, which they then contend for, and a batch's polygons, reports and
    // their text were taken there. Each thread releases its own as it takes work.
    std::vector<std::vector<std::unique_ptr<Batch>>> m_spent;
    bool m_stop = false;
    mutable std::atomic<long long> m_readNanoseconds{0};
};

// The number of jobs when none is asked for: the machine's hardware threads, at least 1; 1 in a
// build without threads.
unsigned DefaultJobs();

}  // namespace tamo::tool
