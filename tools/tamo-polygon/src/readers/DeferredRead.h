#pragma once

#include <cstddef>
#include <functional>
#include <memory>

#include "model/Note.h"
#include "model/PlanPolygon.h"

namespace tamo::tool::detail {

// What the reads of one input share (readers/DeferredUnits.h).
struct InputContext;

enum class UnitKind { kPlanPolygon, kFeature, kSequenceRecord };

// A unit's bytes (a plan's polygon, a FeatureCollection's feature, a text sequence's record) as
// the reading thread cut them out, and where they were: the line and column of the first, the
// nesting they stand at (0 for a record, 2 for an element of a top object's array), and the
// unit's index among its kind. The bytes are kept by a UnitStore.
struct UnitBytes {
    UnitKind kind = UnitKind::kFeature;
    std::shared_ptr<const char> bytes;
    std::size_t size = 0;
    std::size_t line = 1;
    std::size_t column = 1;
    std::size_t depth = 0;
    std::size_t index = 0;
};

}  // namespace tamo::tool::detail

namespace tamo::tool {

// A part of an input whose bytes the reader has cut out and whose reading it leaves to whoever
// takes it, on any thread: Run hands its polygons to `visit` and its notes to `note`, in their
// order, and throws InputError where the part is at fault. It owns what it reads, so it outlives
// the reader; it touches nothing another read writes but what is made for sharing (the
// context's DegreeCheck). Plain data and a function, so that handing one over costs the
// reading thread no allocation of its own.
//
// A taker runs the reads of one input so that their polygons and notes, and their faults, come
// out in the order the reads were handed over, as if each had run in its place.
struct DeferredRead {
    using Reader = void (*)(const detail::UnitBytes& unit, detail::InputContext& context,
                            const PolygonVisitor& visit, const NoteSink& note);

    Reader reader = nullptr;
    detail::UnitBytes unit;
    std::shared_ptr<detail::InputContext> context;
    // Reads no bytes, only what the reads before it found (the note on the whole input that
    // their coordinates look like degrees): it must run once all of them have.
    bool afterThoseBefore = false;

    void Run(const PolygonVisitor& visit, const NoteSink& note) const {
        reader(unit, *context, visit, note);
    }
    // The bytes it reads, for a taker to share the work out by.
    std::size_t Size() const { return unit.size; }
};

// Takes a deferred read; where a reader is given none, it runs each read in its place.
using DeferSink = std::function<void(DeferredRead&&)>;

}  // namespace tamo::tool
