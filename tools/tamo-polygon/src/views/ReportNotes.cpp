#include "views/ReportNotes.h"

namespace tamo::tool {

void ReportNotes::Add(const std::string& note) {
    if (m_kept.size() < kKept) {
        m_kept.push_back(note);
    } else {
        ++m_leftOut;
    }
}

std::vector<std::string> ReportNotes::All() const {
    std::vector<std::string> all = m_kept;
    if (m_leftOut > 0) {
        all.push_back(std::to_string(m_leftOut) + (m_leftOut == 1 ? " more note" : " more notes") +
                      " left out of the report (each one is on stderr)");
    }
    return all;
}

}  // namespace tamo::tool
