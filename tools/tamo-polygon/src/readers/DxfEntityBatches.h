#pragma once

#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "readers/DxfEntities.h"
#include "readers/DxfGroups.h"

// The ENTITIES section's entities decoded beside the reading thread: it cuts each entity's
// groups out, other threads decode batches of them into shapes, and the reading thread places
// the shapes in file order, with their skip notes and faults in their place, so that what the
// drawing makes is the same as when each entity is decoded where it is read.
namespace tamo::tool::dxf {

// An entity as cut out, and what decoding made of it: its shape (none where it makes none), the
// skip notes decoding held for it, or the fault that ended its decoding (or the cutting, with no
// entity then), to be rethrown in its place.
struct EntityRead {
    RawEntity entity;
    bool paperSpace = false;  // group 67 = 1
    std::optional<Shape> shape;
    std::vector<HeldSkip> skips;
    std::exception_ptr fault;
};

// The entity that `first` starts, cut out of `groups` (a fault there is thrown).
EntityRead CutEntity(GroupReader& groups, const Group& first, std::size_t sectionLine);

// Decodes `read` into its shape, its skips held and a fault kept in it rather than thrown.
// `context` gives the groups (read on from only for POLYLINE and INSERT, whose VERTEX and
// ATTRIB entities follow them) and flatten; it is not changed.
void DecodeEntity(const DecodeContext& context, EntityRead& read, std::size_t sectionLine);

// Whether an entity of the type decodes from its own groups alone, so that any thread may.
bool DecodesAlone(const std::string& type);

// Entities in file order, decoded in batches on threads of their own where they decode alone,
// and handed to `place` on the calling thread in the order added. At most a few batches are in
// flight (memory holds them, not the drawing).
class EntityBatches {
public:
    using Place = std::function<void(EntityRead&&)>;

    // `context` outlives this; on the other threads it is only read (its source, for faults).
    EntityBatches(std::size_t threads, const DecodeContext& context, std::size_t sectionLine,
                  Place place);
    EntityBatches(const EntityBatches&) = delete;
    EntityBatches& operator=(const EntityBatches&) = delete;
    // Waits for the batches in flight, placing nothing more.
    ~EntityBatches();

    // Adds an entity, decoded already or (where it decodes alone) to be decoded; places the
    // oldest batch once too many are in flight. Throws what placing throws.
    void Add(EntityRead&& read, bool decoded);
    // Places every entity added, in order. Throws the first fault.
    void Finish();

private:
    struct Batch {
        std::vector<EntityRead> reads;
        std::vector<bool> decoded;
        std::future<void> done;  // last: waited for before the reads go
    };

    void Submit();
    void PlaceOldest();

    std::size_t m_threads;
    const DecodeContext& m_context;
    std::size_t m_sectionLine;
    Place m_place;
    std::deque<Batch> m_inFlight;
    Batch m_filling;
};

}  // namespace tamo::tool::dxf
