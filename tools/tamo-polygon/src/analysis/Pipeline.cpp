#include "analysis/Pipeline.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace tamo::tool {

namespace {

// Batches in flight per job: enough that a thread always finds work while one slow batch holds
// up the front of the window, few enough that the window is small beside the largest polygon.
constexpr std::size_t kBatchesPerJob = 4;

// A deferred read's bytes per vertex, roughly, for closing batches as polygons would: a
// position is "[x, y]" with two numbers of several digits.
constexpr std::size_t kBytesPerVertex = 20;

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
    m_spent.resize(jobs);
    m_threads.reserve(jobs);
    try {
        for (unsigned i = 0; i < jobs; ++i) {
            m_threads.emplace_back([this, i] { Work(i); });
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
    entry.kind = Kind::kNote;
    entry.item.isNote = true;
    entry.item.note = note;
    Add(std::move(entry), 0);
}

void AnalysisPipeline::SubmitRead(DeferredRead&& read, const std::string& source) {
    Entry entry;
    entry.kind = Kind::kRead;
    entry.source = source;
    const bool ordered = read.afterThoseBefore;
    const std::size_t vertices = read.Size() / kBytesPerVertex;
    entry.read = std::move(read);
    if (ordered) {
        // On its own, so that the reads before it are not held back with it.
        Close();
    }
    Add(std::move(entry), vertices);
    if (ordered) {
        Close();
    }
}

void AnalysisPipeline::BeginInput() {
    Entry entry;
    entry.kind = Kind::kRestart;
    Add(std::move(entry), 0);
}

void AnalysisPipeline::Finish() {
    Close();
    DeliverReady(true, 0);
}

void AnalysisPipeline::Add(Entry&& entry, std::size_t vertices) {
    if (m_filling == nullptr) {
        m_filling = std::make_unique<Batch>();
        m_filling->entries.reserve(kBatchItems);
    }
    // A polygon larger than a batch goes on its own, not behind the small ones before it.
    if (!m_filling->entries.empty() && m_filling->vertices + vertices > kBatchVertices &&
        !m_threads.empty()) {
        Close();
        m_filling = std::make_unique<Batch>();
        m_filling->entries.reserve(kBatchItems);
    }
    m_filling->analyse = m_filling->analyse || entry.kind == Kind::kPolygon;
    m_filling->reads = m_filling->reads || entry.kind == Kind::kRead;
    m_filling->ordered = m_filling->ordered || entry.read.afterThoseBefore;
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
        Read(*batch);
        Number(*batch);
        Process(*batch);
        batch->done = true;
        m_inOrder.push_back(std::move(batch));
        DeliverReady(false, 0);
        return;
    }
    // Room first: the window is full until its front has been handed on.
    DeliverReady(true, m_window - 1);
    std::size_t queued = 0;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_unnumbered.push_back(batch.get());
        if (batch->reads && !batch->ordered) {
            m_waiting.push_back(batch.get());
            ++queued;
        }
        m_inOrder.push_back(std::move(batch));
        queued += NumberReady();
    }
    // One thread a batch: waking them all for one would cost every one a trip to the kernel.
    for (std::size_t i = 0; i < queued; ++i) {
        m_workReady.notify_one();
    }
    DeliverReady(false, 0);
}

void AnalysisPipeline::Read(Batch& batch) const {
    if (!batch.reads) {
        return;
    }
    const auto start = std::chrono::steady_clock::now();
    std::vector<Entry> read;
    read.reserve(batch.entries.size());
    const std::string* source = nullptr;
    const PolygonVisitor visit = [&](PlanPolygon&& polygon) {
        Entry entry;
        entry.item.polygon = std::move(polygon);
        entry.source = *source;
        entry.readHere = true;
        read.push_back(std::move(entry));
    };
    const NoteSink note = [&](const Note& n) {
        Entry entry;
        entry.kind = Kind::kNote;
        entry.item.isNote = true;
        entry.item.note = n;
        read.push_back(std::move(entry));
    };
    for (Entry& entry : batch.entries) {
        if (entry.kind != Kind::kRead) {
            read.push_back(std::move(entry));
            continue;
        }
        source = &entry.source;
        try {
            entry.read.Run(visit, note);
        } catch (...) {
            // Nothing after it is handed on, so the rest of the batch is left unread.
            Entry failed;
            failed.kind = Kind::kNote;
            failed.error = std::current_exception();
            read.push_back(std::move(failed));
            break;
        }
    }
    batch.submitted = std::move(batch.entries);
    batch.entries = std::move(read);
    batch.analyse = std::any_of(batch.entries.begin(), batch.entries.end(),
                                [](const Entry& entry) { return entry.kind == Kind::kPolygon; });
    m_readNanoseconds += std::chrono::duration_cast<std::chrono::nanoseconds>(
                             std::chrono::steady_clock::now() - start)
                             .count();
}

std::size_t AnalysisPipeline::NumberReady() {
    std::size_t queued = 0;
    while (!m_unnumbered.empty()) {
        Batch& front = *m_unnumbered.front();
        if (front.reads && front.ordered) {
            Read(front);  // every read before it has run: they are numbered
            front.reads = false;
        }
        if (front.reads) {
            return queued;
        }
        m_unnumbered.pop_front();
        Number(front);
        if (front.analyse) {
            // Before the reads waiting: the front of the window waits for it.
            m_waiting.push_front(&front);
            ++queued;
        } else {
            front.done = true;
            m_batchDone.notify_all();
        }
    }
    return queued;
}

void AnalysisPipeline::Number(Batch& batch) {
    for (Entry& entry : batch.entries) {
        if (entry.kind == Kind::kRestart) {
            m_nextIndex = 0;
        } else if (entry.kind == Kind::kPolygon) {
            if (entry.index < 0) {
                entry.index = m_nextIndex;
            }
            m_nextIndex = entry.index + 1;
        }
    }
    batch.numbered = true;
}

void AnalysisPipeline::Process(Batch& batch) const {
    for (Entry& entry : batch.entries) {
        if (entry.error) {
            return;
        }
        if (entry.kind != Kind::kPolygon) {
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
            if (m_failed || m_inOrder.empty() || (wait && m_inOrder.size() <= keep)) {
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
        front->submitted.clear();
        for (Entry& entry : front->entries) {
            if (entry.error) {
                // Nothing after it is handed on, whoever asks again (Finish after a failed read).
                const std::exception_ptr error = entry.error;  // the entry may go with its batch
                const std::lock_guard<std::mutex> lock(m_mutex);
                m_failed = true;
                Release(std::move(front));
                std::rethrow_exception(error);
            }
            if (entry.kind == Kind::kRestart) {
                continue;
            }
            m_deliver(entry.item);
            if (!entry.readHere) {
                // The polygon's memory was taken on this thread, so it goes back here.
                entry.item.polygon = PlanPolygon();
            }
        }
        if (!m_threads.empty()) {
            // The rest, taken on the threads, goes back there (see Work).
            const std::lock_guard<std::mutex> lock(m_mutex);
            Release(std::move(front));
        }
    }
}

void AnalysisPipeline::Release(std::unique_ptr<Batch>&& batch) {
    if (batch->worker >= 0) {
        m_spent[static_cast<std::size_t>(batch->worker)].push_back(std::move(batch));
    } else {
        batch.reset();  // read on the submitting thread (NumberReady) or holding only notes
    }
}

void AnalysisPipeline::Work(std::size_t self) {
    std::unique_lock<std::mutex> lock(m_mutex);
    // One this thread has read and numbered: it analyses it too, so that the batch's memory is
    // all this thread's.
    Batch* own = nullptr;
    for (;;) {
        m_workReady.wait(lock, [&] { return m_stop || own != nullptr || !m_waiting.empty(); });
        if (m_stop) {
            return;
        }
        Batch* const batch = own != nullptr ? own : m_waiting.front();
        if (own == nullptr) {
            m_waiting.pop_front();
        }
        own = nullptr;
        std::vector<std::unique_ptr<Batch>> spent;
        spent.swap(m_spent[self]);
        lock.unlock();
        spent.clear();
        batch->worker = static_cast<int>(self);
        if (!batch->numbered) {
            Read(*batch);
            lock.lock();
            batch->reads = false;
            std::size_t queued = NumberReady();
            const auto found = std::find(m_waiting.begin(), m_waiting.end(), batch);
            if (found != m_waiting.end()) {
                m_waiting.erase(found);
                own = batch;
            }
            // This thread takes one of those it queued itself.
            for (; queued > 1; --queued) {
                m_workReady.notify_one();
            }
            continue;
        }
        Process(*batch);
        lock.lock();
        batch->done = true;
        m_batchDone.notify_all();
    }
}

}  // namespace tamo::tool
