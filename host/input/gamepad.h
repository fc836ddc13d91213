// A gamepad as keys of the PC keyboard. The game knows only its keyboard, so every control of a
// pad stands for a physical key (named as in the shared key table, physical_keys.h) and is sent
// as that key's set 1 bytes, queued at the next retrace like the keyboard's: a session played
// with a pad records and replays as a key script like any other.
//
//   D-pad, left stick      W A S D (walk)        right stick    the arrow block (look around)
//   A (south button)       Space (marker)        Back/Select    Esc
//   right shoulder, right trigger    Left Shift (speed)
//   Start                  Enter (leaves the title and level screens, as any key does)
//
// No SDL here: a host reads its pads into PadState (sdl_gamepads.h for the window).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "host/input/physical_keys.h"

namespace host {

// One pad's controls as read at a retrace. Axes run from -32768 to 32767 with y growing
// downwards (as SDL and the browser report them); the trigger from 0 to 32767.
struct PadState {
    bool dpad_up = false, dpad_down = false, dpad_left = false, dpad_right = false;
    bool a = false, back = false, start = false, right_shoulder = false;
    int left_x = 0, left_y = 0, right_x = 0, right_y = 0;
    int right_trigger = 0;
};

// A stick must leave the middle by this much to press its key, and come back inside the smaller
// figure to release it, so a stick resting near the edge does not chatter.
constexpr int kStickPress = 12'000;
constexpr int kStickRelease = 9'000;
constexpr int kTriggerPress = 12'000;
constexpr int kTriggerRelease = 9'000;

struct KeyChange {
    KeyUsage key;
    bool down;
    bool operator==(const KeyChange&) const = default;
};

// The control-to-key table names each key by its browser key code (the web page maps the
// Gamepad API through the same rows, by way of GamepadKeys).
enum class PadControl : std::uint8_t {
    dpad_up,
    dpad_down,
    dpad_left,
    dpad_right,
    left_up,
    left_down,
    left_left,
    left_right,
    right_up,
    right_down,
    right_left,
    right_right,
    a,
    right_shoulder,
    right_trigger,
    back,
    start,
};
struct PadBinding {
    PadControl control;
    std::string_view dom_code;
};

// Turns the state of every connected pad into key presses and releases. A key is held while any
// control of any pad holds it, so two pads (or the D-pad and the stick) pressing W send one make.
class GamepadKeys {
  public:
    // The changes since the last update, releases first, in the table's order.
    std::vector<KeyChange> update(std::span<const PadState> pads);
    // The keyboard has released everything (the window lost the focus): start from nothing, so
    // what the pads still hold is pressed again at the next update.
    void forget() { held_.clear(); }
    bool holds(KeyUsage key) const;
    // The keys the pads hold after the last update.
    const std::vector<KeyUsage>& held() const { return held_; }

  private:
    std::vector<KeyUsage> held_;
};

}  // namespace host
