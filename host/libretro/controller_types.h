// What port 1 is, as RetroArch's Device Type offers it.
//
// RetroArch binds many keys of the keyboard to its own RetroPad (W is R, A is Y, S is X, X is A,
// the arrows the D-pad) and to its hotkeys, and as long as Game Focus is off it keeps those keys
// from the keyboard callback while still reporting them held (RETRO_DEVICE_KEYBOARD). A key must
// not act twice, once as itself and once as the pad button it is bound to, so the port plays one
// of the two:
//   - Keyboard: the keyboard plays, by callback and by the keys found held; the RetroPad is
//     ignored. RetroArch gives a port its plain RetroPad id until the player picks another, and
//     a player of a PC game meets the keyboard first, so that id is this type.
//   - RetroPad: the pad plays (host/input/gamepad.h), and of the keyboard only what the
//     callback passes, which without Game Focus is the keys RetroArch binds to nothing.
#pragma once

#include <libretro.h>

namespace host::libretro {

enum class PortPlay { keyboard, retro_pad };

inline constexpr unsigned kKeyboardDevice = RETRO_DEVICE_JOYPAD;
inline constexpr unsigned kRetroPadDevice = RETRO_DEVICE_SUBCLASS(RETRO_DEVICE_JOYPAD, 0);

// For RETRO_ENVIRONMENT_SET_CONTROLLER_INFO: port 1's two types, and no other port.
const retro_controller_info* controller_info();
// Any device but the RetroPad type (None, or an id from an old remap file) is the keyboard.
PortPlay port_play_of(unsigned device);

}  // namespace host::libretro
