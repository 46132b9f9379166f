#pragma once

#include <cstddef>
#include <functional>

#include "model/Note.h"
#include "model/PlanPolygon.h"

namespace tamo::tool {

// A part of an input (a feature, a plan's polygon, a record of a text sequence) whose bytes the
// reader has cut out and whose reading it leaves to whoever takes it, on any thread: `read`
// hands its polygons to `visit` and its notes to `note`, in their order, and throws InputError
// where the part is at fault. It owns what it reads (a copy of the bytes), so it outlives the
// reader; it touches nothing another read writes but what is made for sharing (DegreeCheck).
//
// A taker runs the reads of one input so that their polygons and notes, and their faults, come
// out in the order the reads were handed over, as if each had run in its place.
struct DeferredRead {
    std::function<void(const PolygonVisitor& visit, const NoteSink& note)> read;
    // Reads no bytes, only what the reads before it found (the note on the whole input that
    // their coordinates look like degrees): it must run once all of them have.
    bool afterThoseBefore = false;
    // The bytes it reads, for a taker to share the work out by.
    std::size_t size = 0;
};

// Takes a deferred read; where a reader is given none, it runs each read in its place.
using DeferSink = std::function<void(DeferredRead&&)>;

}  // namespace tamo::tool
