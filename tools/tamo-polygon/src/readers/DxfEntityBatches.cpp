#include "readers/DxfEntityBatches.h"

#include <algorithm>
#include <utility>

#include "readers/DxfBlocks.h"

namespace tamo::tool::dxf {

namespace {

// Entities a batch holds: enough that a thread's start is a small part of its work, few enough
// that the batches in flight hold little of a drawing.
constexpr std::size_t kBatchEntities = 512;

}  // namespace

EntityRead CutEntity(GroupReader& groups, const Group& first, std::size_t sectionLine) {
    EntityRead read;
    read.entity = groups.ReadEntity(first, sectionLine);
    // Paper space (group 67 = 1) holds sheets and title blocks, not the plan; its entities are
    // decoded all the same, to read on through their vertices and attributes.
    read.paperSpace =
        std::any_of(read.entity.groups.begin(), read.entity.groups.end(),
                    [](const Group& g) { return g.code == 67 && Trimmed(g.value) == "1"; });
    return read;
}

void DecodeEntity(const DecodeContext& context, EntityRead& read, std::size_t sectionLine) {
    // A context of its own: the caller's counts skips as they are told, on its own thread.
    const DecodeContext held{context.groups,  context.note, context.skips, 0,
                             context.flatten, &read.skips};
    try {
        read.shape = read.entity.type == "INSERT" ? DecodeInsert(held, read.entity, sectionLine)
                                                  : DecodeCurve(held, read.entity, sectionLine);
    } catch (...) {
        read.fault = std::current_exception();
    }
}

bool DecodesAlone(const std::string& type) {
    // POLYLINE and INSERT read on through the entities that follow them; VERTEX and SEQEND on
    // their own fail at once; the types not listed are counted, not decoded.
    static const char* const kAlone[] = {"LWPOLYLINE", "LINE",  "ARC",     "CIRCLE", "SOLID",
                                         "3DFACE",     "MLINE", "ELLIPSE", "SPLINE", "HATCH"};
    return std::any_of(std::begin(kAlone), std::end(kAlone),
                       [&](const char* alone) { return type == alone; });
}

EntityBatches::EntityBatches(std::size_t threads, const DecodeContext& context,
                             std::size_t sectionLine, Place place)
    : m_threads(std::max<std::size_t>(threads, 1)),
      m_context(context),
      m_sectionLine(sectionLine),
      m_place(std::move(place)) {}

EntityBatches::~EntityBatches() {
    for (Batch& batch : m_inFlight) {
        if (batch.done.valid()) {
            batch.done.wait();
        }
    }
}

void EntityBatches::Add(EntityRead&& read, bool decoded) {
    m_filling.reads.push_back(std::move(read));
    m_filling.decoded.push_back(decoded);
    if (m_filling.reads.size() >= kBatchEntities) {
        Submit();
    }
}

void EntityBatches::Submit() {
    Batch& batch = m_inFlight.emplace_back(std::move(m_filling));
    m_filling = Batch();
    // The batch's reads stay where they are until it is placed (a deque moves no element when
    // another is added at its end).
    batch.done =
        std::async(std::launch::async, [&batch, &context = m_context, line = m_sectionLine] {
            for (std::size_t i = 0; i < batch.reads.size(); ++i) {
                if (!batch.decoded[i]) {
                    DecodeEntity(context, batch.reads[i], line);
                }
            }
        });
    // The reading thread and the decoding threads busy, and a batch ready for each to take.
    while (m_inFlight.size() > 2 * m_threads) {
        PlaceOldest();
    }
}

void EntityBatches::PlaceOldest() {
    // Done before it moves: its thread decodes into it where it is.
    m_inFlight.front().done.get();
    Batch batch = std::move(m_inFlight.front());
    m_inFlight.pop_front();
    for (EntityRead& read : batch.reads) {
        m_place(std::move(read));
    }
}

void EntityBatches::Finish() {
    if (!m_filling.reads.empty()) {
        Submit();
    }
    while (!m_inFlight.empty()) {
        PlaceOldest();
    }
}

}  // namespace tamo::tool::dxf
