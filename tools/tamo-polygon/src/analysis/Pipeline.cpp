#include "analysis/Pipeline.h"

#include <algorithm>
#include <utility>

namespace tamo::tool {

namespace {

// Batches in flight per job: enough that a thread always finds work while one slow batch holds
// up the front of the window, few enough that the window is small beside the largest polygon.
constexpr std::size_t kBatchesPerJob = 4;

// WebAssembly without shared memory (emscripten without -pthread) has no threads: there every
// std::thread fails to start, so the pipeline analyses on the calling thread whatever is asked.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr bool kHaveThreads = false;
#else
constexpr bool kHaveThreads = true;
#endif

std::size_t VertexCount(const PlanPolygon& polygon) {
    std::size_t count = 0;
    for (const PlanLoop& loop : polygon.loops) {
        count += loop.vertices.size();
    }
    return count;
}

}  // namespace

unsigned DefaultJobs() {
    return kHaveThreads ? std::max(1u, std::thread::hardware_concurrency()) : 1u;
}

AnalysisPipeline::AnalysisPipeline(unsigned jobs, Deliver deliver, Prepare prepare)
    : m_deliver(std::move(deliver)),
      m_prepare(std::move(prepare)),
      m_window(std::max(1u, jobs) * kBatchesPerJob) {
    if (jobs <= 1 || !kHaveThreads) {
        m_window = 1;
        return;
    }
    m_threads.reserve(jobs);
    try {
        for (unsigned i = 0; i < jobs; ++i) {
            m_threads.emplace_back([this] { Work(); });
        }
    } catch (...) {
        Stop();
        throw;
    }
}

AnalysisPipeline::~AnalysisPipeline() {
    Stop();
}

void AnalysisPipeline::Stop() {
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_workReady.notify_all();
    for (std::thread& thread : m_threads) {
        if (thread.joinable()) {
            thread.join();
        }
    }
}

void AnalysisPipeline::SubmitPolygon(PlanPolygon&& polygon, const std::string& source, int index) {
    Entry entry;
    const std::size_t vertices = VertexCount(polygon);
    entry.item.polygon = std::move(polygon);
    entry.source = source;
    entry.index = index;
    Add(std::move(entry), vertices);
}

void AnalysisPipeline::SubmitNote(const Note& note) {
    Entry entry;
    entry.item.isNote = true;
    entry.item.note = note;
    Add(std::move(entry), 0);
}

void AnalysisPipeline::Finish() {
    Close();
    DeliverReady(true, 0);
}

void AnalysisPipeline::Add(Entry&& entry, std::size_t vertices) {
    if (m_filling == nullptr) {
        m_filling = std::make_unique<Batch>();
    }
    // A polygon larger than a batch goes on its own, not behind the small ones before it.
    if (!m_filling->entries.empty() && m_filling->vertices + vertices > kBatchVertices &&
        !m_threads.empty()) {
        Close();
        m_filling = std::make_unique<Batch>();
    }
    m_filling->analyse = m_filling->analyse || !entry.item.isNote;
    m_filling->vertices += vertices;
    m_filling->entries.push_back(std::move(entry));
    if (m_threads.empty() || m_filling->entries.size() >= kBatchItems ||
        m_filling->vertices >= kBatchVertices) {
        Close();
    }
}

void AnalysisPipeline::Close() {
    if (m_filling == nullptr) {
        return;
    }
    std::unique_ptr<Batch> batch = std::move(m_filling);
    if (m_threads.empty()) {
        Process(*batch);
        batch->done = true;
        m_inOrder.push_back(std::move(batch));
        DeliverReady(false, 0);
        return;
    }
    // Room first: the window is full until its front has been handed on.
    DeliverReady(true, m_window - 1);
    const bool analyse = batch->analyse;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (analyse) {
            m_waiting.push_back(batch.get());
        } else {
            batch->done = true;
        }
        m_inOrder.push_back(std::move(batch));
    }
    if (analyse) {
        m_workReady.notify_one();
    }
    DeliverReady(false, 0);
}

void AnalysisPipeline::Process(Batch& batch) const {
    for (Entry& entry : batch.entries) {
        if (entry.item.isNote) {
            continue;
        }
        try {
            entry.item.report = Analyse(entry.item.polygon, entry.source, entry.index);
            if (m_prepare) {
                m_prepare(entry.item);
            }
        } catch (...) {
            // Nothing after it is handed on, so the rest of the batch is left as it is.
            entry.error = std::current_exception();
            return;
        }
    }
}

void AnalysisPipeline::DeliverReady(bool wait, std::size_t keep) {
    for (;;) {
        std::unique_ptr<Batch> front;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (m_inOrder.empty() || (wait && m_inOrder.size() <= keep)) {
                return;
            }
            if (wait) {
                m_batchDone.wait(lock, [this] { return m_inOrder.front()->done; });
            } else if (!m_inOrder.front()->done) {
                return;
            }
            front = std::move(m_inOrder.front());
            m_inOrder.pop_front();
        }
        for (Entry& entry : front->entries) {
            if (entry.error) {
                std::rethrow_exception(entry.error);
            }
            m_deliver(entry.item);
            // The polygon's memory was taken on this thread, so it goes back here.
            entry.item.polygon = PlanPolygon();
        }
        if (!m_threads.empty()) {
            // The rest, taken on the threads, goes back there: released by the next thread that
            // takes work (see Work).
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_spent.push_back(std::move(front));
        }
    }
}

void AnalysisPipeline::Work() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_workReady.wait(lock, [this] { return m_stop || !m_waiting.empty(); });
        if (m_stop) {
            return;
        }
        Batch* const batch = m_waiting.front();
        m_waiting.pop_front();
        std::vector<std::unique_ptr<Batch>> spent;
        spent.swap(m_spent);
        lock.unlock();
        spent.clear();
        Process(*batch);
        lock.lock();
        batch->done = true;
        m_batchDone.notify_all();
    }
}

}  // namespace tamo::tool
