/*
 * Pairs the entities read as loops with the hatch paths naming them, whichever comes first: a path
 * with a source already read counts at once, any other waits under each source handle until
 * EntityRead brings one of them.
 */
#include "readers/DxfHatchSources.h"

namespace tamo::tool::dxf {

void HatchSourceCount::EntityRead(const std::string& handle) {
    if (handle.empty()) {
        return;
    }
    const auto waiting = m_waiting.find(handle);
    if (waiting != m_waiting.end()) {
        for (const PathKey& key : waiting->second) {
            Count(key);
        }
        // Erasing does not lower m_held, which only grows, so kMaxHeld bounds everything ever
        // added.
        m_waiting.erase(waiting);
    }
    if (Room() && m_read.insert(handle).second) {
        ++m_held;
    }
}

void HatchSourceCount::Count(const PathKey& key) {
    if (Room() && m_counted.insert(key).second) {
        ++m_held;
    }
}

void HatchSourceCount::PathRead(std::size_t hatchLine, std::size_t index,
                                const std::vector<std::string>& sources) {
    const PathKey key{hatchLine, index};
    if (sources.empty() || m_counted.count(key) != 0) {
        return;
    }
    for (const std::string& source : sources) {
        if (m_read.count(source) != 0) {
            Count(key);
            return;
        }
    }
    for (const std::string& source : sources) {
        if (Room() && !source.empty()) {
            m_waiting[source].push_back(key);
            ++m_held;
        }
    }
}

}  // namespace tamo::tool::dxf
