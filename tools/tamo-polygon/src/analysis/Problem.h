#pragma once

#include <optional>
#include <string>

#include "BrelMathInterface/Vector2d.h"

namespace tamo::tool {

// A fault of a polygon's shape that a planner should act on, with its place. `code` is stable
// (scripts match it); `text` is one plain sentence for people, without the point (the views add
// it, in their own number format).
//   self-intersection  a loop crosses or touches itself (`point`: where)
//   hole-outside       a hole is not wholly inside the outline (`point`: a point of it outside,
//                      a vertex or else one of its edges)
//   holes-overlap      two holes share some area (`otherLoop`; `point`: of both, on one's edges
//                      and inside the other)
//   repeated-loop      a loop is another loop again (`otherLoop`: the earlier one)
//   zero-area          a loop that encloses no area (and does not cross itself)
//   too-few-vertices   a loop of fewer than three distinct vertices (two joined by an arc count)
struct Problem {
    std::string code;
    int loop = -1;       // the loop at fault, by its index as read
    int otherLoop = -1;  // the loop it meets, -1 where none
    std::optional<brel::Vector2d> point;
    std::string text;
};

}  // namespace tamo::tool
