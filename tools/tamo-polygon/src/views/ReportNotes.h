#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "model/Note.h"

namespace tamo::tool {

// The notes of a report, which come at its end: the first kKept as they are, then only their
// number by code, so that an input of many skipped geometries costs no memory per note.
class ReportNotes {
public:
    static constexpr std::size_t kKept = 1000;

    void Add(const Note& note);
    // The kept notes, then one (notes-left-out) that counts the rest by code where there are any.
    std::vector<Note> All() const;

private:
    std::vector<Note> m_kept;
    std::vector<std::size_t> m_leftOut = std::vector<std::size_t>(MessageKinds().size(), 0);
    std::size_t m_leftOutTotal = 0;
};

}  // namespace tamo::tool
