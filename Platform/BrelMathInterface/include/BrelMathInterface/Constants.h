#pragma once

#include "BrelMathInterface/BrelMathInterface_export.h"

namespace brel {

/// The platform's tolerances. They are plain doubles that every user reads at each use, so a host
/// or a test may change them at run time; changing them while another thread reads them is a data
/// race, so set them before work starts. Lengths are in millimetres, angles in radians.
struct BREL_MATH_API Constants {
    /// Shortest length the model distinguishes: curves shorter than this are degenerate.
    /// Default 0.001 mm.
    static double MIN_MODEL_SIZE;
    /// Angle below which two directions count as the same (collinearity, right angles).
    /// Default 1e-6 rad.
    static double ANGLE_EPS;
    /// Distance below which two points count as one (closing a loop, equal sides), and the
    /// narrowest extent a usable loop must exceed. Default 1 mm.
    static double LENGTH_EPS;
};

}  // namespace brel
