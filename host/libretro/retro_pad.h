// The RetroPad as the gamepad of the shared mapping (host/input/gamepad.h): its buttons and
// sticks read into a PadState, so a RetroPad presses the same keys as a pad in the window. The
// RetroPad is laid out as a SNES pad, so the lower face button the window calls A is its B.
//
// The input descriptors name each control by what it does in the game, for RetroArch's
// remapping menu.
#pragma once

#include <libretro.h>

#include <cstdint>
#include <functional>
#include <span>

#include "host/input/gamepad.h"

namespace host::libretro {

// The frontend's input state of port 0: (device, index, id) -> value.
using PortState = std::function<std::int16_t(unsigned device, unsigned index, unsigned id)>;

PadState read_retro_pad(const PortState& state);
// Ends with the entry whose description is null, as the frontend wants it.
std::span<const retro_input_descriptor> pad_descriptors();

}  // namespace host::libretro
