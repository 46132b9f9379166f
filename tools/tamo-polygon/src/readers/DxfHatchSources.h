#pragma once

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

// Associative hatches name the entities their paths were made from (group 330), and those are
// often read as loops of their own: the same outline twice. The reader hands each loop on as it
// reads it, so it cannot take back one handed on already; it keeps both and counts the paths
// so drawn twice, for one note per drawing.
namespace tamo::tool::dxf {

class HatchSourceCount {
public:
    // An entity read as a loop (or as an edge of a chained loop).
    void EntityRead(const std::string& handle);
    // A hatch path read as a loop: `hatchLine` and `index` name it (an insert placing it again
    // counts it once), `sources` are the handles it names.
    void PathRead(std::size_t hatchLine, std::size_t index,
                  const std::vector<std::string>& sources);

    // The paths whose sources include an entity read as a loop, in either order of the two.
    std::size_t Count() const { return m_counted.size(); }

private:
    using PathKey = std::pair<std::size_t, std::size_t>;

    bool Room() const { return m_held < kMaxHeld; }
    void Count(const PathKey& key);

    // Handles held, of entities read and of sources waiting, and paths counted: bounded like the
    // reader's other holdings, beyond which the count covers what was held.
    static constexpr std::size_t kMaxHeld = 2'000'000;
    std::size_t m_held = 0;
    std::unordered_set<std::string> m_read;
    std::map<std::string, std::vector<PathKey>> m_waiting;
    std::set<PathKey> m_counted;
};

}  // namespace tamo::tool::dxf
