#include "readers/DxfSkipNotes.h"

#include <algorithm>
#include <utility>

#include "readers/DxfReader.h"
#include "text/Text.h"

namespace tamo::tool::dxf {

namespace {

// "1 entity", "3 more entities".
std::string Entities(std::size_t count, const std::string& more = "") {
    return std::to_string(count) + " " + more + (count == 1 ? "entity" : "entities");
}

}  // namespace

void TypeCounts::Add(const std::string& type, std::size_t count) {
    m_counts[type] += count;
    m_total += count;
}

void TypeCounts::Add(const TypeCounts& other) {
    for (const auto& [type, count] : other.m_counts) {
        Add(type, count);
    }
}

std::string TypeCounts::Listed() const {
    std::vector<std::pair<std::string, std::size_t>> types(m_counts.begin(), m_counts.end());
    // Stable on the map's order by type, so ties stay by type.
    std::stable_sort(types.begin(), types.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    std::string text;
    std::size_t listed = 0;
    for (const auto& [type, count] : types) {
        if (listed == kMaxDxfListedTypes) {
            break;
        }
        text += (text.empty() ? "" : ", ") + PrintableText(type) + " " + std::to_string(count);
        ++listed;
    }
    if (listed < types.size()) {
        std::size_t rest = 0;
        for (std::size_t i = listed; i < types.size(); ++i) {
            rest += types[i].second;
        }
        text +=
            ", " + std::to_string(types.size() - listed) + " other types " + std::to_string(rest);
    }
    return text;
}

void SkipNotes::BeginBlock(const std::string& name) {
    m_inBlock = true;
    m_block = nullptr;
    m_blockName = name;
}

HeldNotes* SkipNotes::EndBlock() {
    m_inBlock = false;
    return std::exchange(m_block, nullptr);
}

void SkipNotes::BeginEntity(bool paperSpace) {
    m_quiet = paperSpace;
    m_noted = false;
}

void SkipNotes::EndEntity(const RawEntity& entity, bool decoded) {
    const bool paperSpace = std::exchange(m_quiet, false);
    if (paperSpace) {
        if (m_inBlock) {
            Skip(entity, "in paper space");
        } else {
            m_paperSpace.Add(entity.type);
        }
        return;
    }
    if (decoded || m_noted) {
        return;
    }
    (m_inBlock ? Block().notRead : m_notRead).Add(entity.type);
}

void SkipNotes::Skip(const RawEntity& entity, const std::string& why) {
    m_noted = true;
    if (m_quiet) {
        return;
    }
    const std::string handle = HandleOf(entity);
    std::string place = "line " + std::to_string(entity.line) + ": " + PrintableText(entity.type) +
                        (handle.empty() ? "" : " #" + PrintableText(handle));
    std::string text = why + ", skipped";
    if (m_inBlock) {
        Hold(entity.type, std::move(place), std::move(text));
    } else {
        m_out(MessageCode::kSkippedEntity, text, place);
    }
}

HeldNotes& SkipNotes::Block() {
    if (!m_block) {
        m_block = &m_held.emplace_back();
        m_block->block = m_blockName;
    }
    return *m_block;
}

void SkipNotes::Hold(const std::string& type, std::string place, std::string text) {
    HeldNotes& held = Block();
    held.skipped.Add(type);
    if (held.kept.size() < kMaxDxfBlockNotes) {
        held.kept.emplace_back(std::move(place), std::move(text));
    } else {
        held.unkept.Add(type);
    }
}

void SkipNotes::Release(HeldNotes& held) {
    if (held.released) {
        return;
    }
    held.released = true;
    for (const auto& [place, text] : held.kept) {
        m_out(MessageCode::kSkippedEntity, text, place);
    }
    if (held.unkept.Total() > 0) {
        m_out(MessageCode::kSkippedEntity,
              Entities(held.unkept.Total(), "more ") + " skipped (" + held.unkept.Listed() + ")",
              "block " + Shown(held.block));
    }
    m_notRead.Add(held.notRead);
    // Said once: nothing of it is needed again.
    held.kept = {};
    held.skipped = {};
    held.unkept = {};
    held.notRead = {};
}

void SkipNotes::Finish() {
    if (m_notRead.Total() > 0) {
        m_out(MessageCode::kNotRead,
              "not read: " + m_notRead.Listed() +
                  " (annotation and other entities that draw no outline)",
              "");
    }
    if (m_paperSpace.Total() > 0) {
        m_out(MessageCode::kPaperSpace,
              "paper space, skipped: " + m_paperSpace.Listed() +
                  " (sheets and title blocks, not the plan)",
              "");
    }
    TypeCounts notDrawn;
    for (const HeldNotes& held : m_held) {
        if (!held.released) {
            notDrawn.Add(held.skipped);
        }
    }
    if (notDrawn.Total() > 0) {
        m_out(MessageCode::kNotDrawn,
              "not drawn: " + Entities(notDrawn.Total()) + " in blocks no INSERT uses (" +
                  notDrawn.Listed() + ")",
              "");
    }
}

}  // namespace tamo::tool::dxf
