// The frame loop's state and its two event sequences.
#pragma once

#include <cstdint>

namespace vosk {

extern std::uint8_t level_number;
extern std::uint8_t level_clear_state;
extern std::uint8_t caught_state;
extern std::uint8_t fade_state;
extern std::uint8_t frame_counter;
extern std::uint8_t blink_counter;
extern std::int16_t camera_idle_frames;
extern std::uint8_t actors_enabled;
extern std::uint16_t fps_last_clock;
extern std::int16_t fps_elapsed_ms;
extern std::int16_t fps_frames;
extern std::int16_t last_fps;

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
