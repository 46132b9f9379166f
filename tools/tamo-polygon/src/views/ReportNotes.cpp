/*
 * Bounds what a report's notes can cost: Add stores a note while there is room and after that only
 * raises two counters, and All works on a copy, to which it adds one note made from these
 * counters.
 */
#include "views/ReportNotes.h"

namespace tamo::tool {

void ReportNotes::Add(const Note& note) {
    if (m_kept.size() < kKept) {
        m_kept.push_back(note);
        return;
    }
    ++m_leftOut[static_cast<std::size_t>(note.code)];
    ++m_leftOutTotal;
}

std::vector<Note> ReportNotes::All() const {
    std::vector<Note> all = m_kept;
    if (m_leftOutTotal == 0) {
        return all;
    }
    std::string byCode;
    // The position is the MessageCode value that Add counted under, so the entry of MessageKinds()
    // at i has to be the kind of that code.
    for (std::size_t i = 0; i < m_leftOut.size(); ++i) {
        if (m_leftOut[i] > 0) {
            byCode += (byCode.empty() ? "" : ", ") + std::string(MessageKinds()[i].name) + " " +
                      std::to_string(m_leftOut[i]);
        }
    }
    all.push_back(Note{MessageCode::kNotesLeftOut, "", "",
                       std::to_string(m_leftOutTotal) +
                           (m_leftOutTotal == 1 ? " more note" : " more notes") +
                           " left out of the report (" + byCode + ")"});
    return all;
}

}  // namespace tamo::tool
