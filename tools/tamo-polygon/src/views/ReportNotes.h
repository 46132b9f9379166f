#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tamo::tool {

// The notes of a report, which come at its end: the first kKept as they are, then only their
// number, so that an input of many skipped geometries costs no memory per note (each one is on
// stderr as it comes).
class ReportNotes {
public:
    static constexpr std::size_t kKept = 1000;

    void Add(const std::string& note);
    // The kept notes, then a line that counts the rest where there are any.
    std::vector<std::string> All() const;

private:
    std::vector<std::string> m_kept;
    std::size_t m_leftOut = 0;
};

}  // namespace tamo::tool
