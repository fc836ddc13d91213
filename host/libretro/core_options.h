// The core's options, as RetroArch's Core Options menu shows them:
//   - the maze seed: the calendar time in seconds the game starts at, which the mazes come from;
//     "now" (the system clock, as in the window) or a fixed number, so a game can be played
//     again or shared. It takes effect at the next start (a reset, or loading the core);
//   - the sound: the PC speaker on or off (silence is still sent, so the frontend's timing
//     holds).
#pragma once

#include <libretro.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

namespace host::libretro {

struct CoreOptions {
    std::optional<std::int64_t> maze_seed;  // none: now
    bool sound = true;
};

// For RETRO_ENVIRONMENT_SET_VARIABLES, ending with the null entry; each first value is the
// default.
std::span<const retro_variable> option_variables();
// `value_of` answers RETRO_ENVIRONMENT_GET_VARIABLE for a key (null when the frontend has none);
// a seed that is no number is "now", a sound other than "off" is on.
CoreOptions read_core_options(const std::function<const char*(const char* key)>& value_of);

}  // namespace host::libretro
