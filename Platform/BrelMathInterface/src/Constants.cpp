/*
 * Holds the shared tolerances, constant-initialised so that other files' static initialisers can
 * read them.
 */
#include "BrelMathInterface/Constants.h"

namespace brel {

double Constants::MIN_MODEL_SIZE = 0.001;
double Constants::ANGLE_EPS = 1e-6;
double Constants::LENGTH_EPS = 1.0;

}  // namespace brel
