// The frame loop's state and its two event sequences.
#pragma once

#include <cstdint>

#include "shell/state.h"

namespace vosk {

void run_frame_loop();
void measure_frame_rate();
// The frame-rate window given the clock reading of this pass (low 16 bits of the milliseconds).
void measure_frame_rate_at(std::uint16_t now_ms);
void fade_step();
void advance_level();
// The two event sequences, advanced once per pass.
void level_clear_step();
void caught_step();

}  // namespace vosk
