// The program's one random generator: the portable example generator of the C standard.
#pragma once

#include <cstdint>

#include "world/state.h"

namespace vosk {

// Sets the state to a 16-bit value with the upper half 0.
void random_seed(std::uint16_t seed);
// state = state * 1103515245 + 12345; returns bits 16..30 of the new state (0..32767).
std::int16_t random_draw();

}  // namespace vosk
