/*
 * Analyses polygons on worker threads and hands the results to one callback in the order they were
 * submitted. Each submission becomes a slot owned by m_inOrder; polygons are also listed in
 * m_waiting, from which the workers take them. Delivery happens inside the Submit calls and
 * Finish, on the caller's thread, so Finish must follow the last submission or finished items may
 * stay undelivered. m_mutex guards both queues, the stop flag and the done marks of queued slots.
 */
#include "Pipeline.h"

#include <algorithm>
#include <utility>

namespace tamo::tool {

namespace {

// Items in flight per job: enough that a thread always finds work while one slow polygon holds
// up the front of the window, few enough that the window is small beside the largest polygon.
constexpr std::size_t kItemsPerJob = 4;

}  // namespace

unsigned DefaultJobs() {
    // hardware_concurrency may return 0 when the count is unknown.
    return std::max(1u, std::thread::hardware_concurrency());
}

AnalysisPipeline::AnalysisPipeline(unsigned jobs, Deliver deliver)
    : m_deliver(std::move(deliver)), m_window(std::max(1u, jobs) * kItemsPerJob) {
    if (jobs <= 1) {
        m_window = 1;
        return;
    }
    m_threads.reserve(jobs);
    try {
        for (unsigned i = 0; i < jobs; ++i) {
            m_threads.emplace_back([this] { Work(); });
        }
    } catch (...) {
        // The destructor does not run for a constructor that throws, and destroying a joinable
        // thread ends the process.
        Stop();
        throw;
    }
}

AnalysisPipeline::~AnalysisPipeline() {
    Stop();
}

// A polygon already being analysed is finished before its thread joins; those still waiting are
// dropped.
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
    auto slot = std::make_unique<Slot>();
    slot->item.polygon = std::move(polygon);
    slot->source = source;
    slot->index = index;
    Submit(std::move(slot), true);
}

void AnalysisPipeline::SubmitNote(const std::string& note) {
    auto slot = std::make_unique<Slot>();
    slot->item.isNote = true;
    slot->item.note = note;
    Submit(std::move(slot), false);
}

void AnalysisPipeline::Finish() {
    DeliverReady(true, 0);
}

void AnalysisPipeline::Submit(std::unique_ptr<Slot> slot, bool analyse) {
    if (m_threads.empty()) {
        if (analyse) {
            try {
                slot->item.report = Analyse(slot->item.polygon, slot->source, slot->index);
            } catch (...) {
                slot->error = std::current_exception();
            }
        }
        slot->done = true;
        m_inOrder.push_back(std::move(slot));
        DeliverReady(false, 0);
        return;
    }
    // Room first: the window is full until its front has been handed on.
    DeliverReady(true, m_window - 1);
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (analyse) {
            // The slot stays at the same address when its unique_ptr moves into m_inOrder, so this
            // pointer holds until delivery.
            m_waiting.push_back(slot.get());
        } else {
            slot->done = true;
        }
        m_inOrder.push_back(std::move(slot));
    }
    if (analyse) {
        m_workReady.notify_one();
    }
    DeliverReady(false, 0);
}

// With `wait`, blocks on the front slot until at most `keep` remain: 4 jobs give a window of 16,
// so Submit keeps 15 and adds one. Without it, stops at the first unfinished slot.
void AnalysisPipeline::DeliverReady(bool wait, std::size_t keep) {
    for (;;) {
        std::unique_ptr<Slot> front;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (m_inOrder.empty() || (wait && m_inOrder.size() <= keep)) {
                return;
            }
            if (wait) {
                m_slotDone.wait(lock, [this] { return m_inOrder.front()->done; });
            } else if (!m_inOrder.front()->done) {
                return;
            }
            front = std::move(m_inOrder.front());
            m_inOrder.pop_front();
        }
        if (front->error) {
            // An analysis error surfaces at its item's turn, after all earlier items were
            // delivered.
            std::rethrow_exception(front->error);
        }
        m_deliver(front->item);
    }
}

void AnalysisPipeline::Work() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_workReady.wait(lock, [this] { return m_stop || !m_waiting.empty(); });
        if (m_stop) {
            return;
        }
        Slot* const slot = m_waiting.front();
        m_waiting.pop_front();
        lock.unlock();
        try {
            slot->item.report = Analyse(slot->item.polygon, slot->source, slot->index);
        } catch (...) {
            slot->error = std::current_exception();
        }
        lock.lock();
        // Set under the lock, so the delivering thread sees the finished report or error; after
        // unlocking, the slot may be destroyed.
        slot->done = true;
        m_slotDone.notify_all();
    }
}

}  // namespace tamo::tool
