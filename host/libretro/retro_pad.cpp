/*
 * Turns the frontend's polled input values into one PadState, and holds the matching list of
 * control labels. Buttons become booleans, stick axes keep their signed values, and the right
 * trigger is built from an analog reading with a digital fallback. Nothing is remembered between
 * calls, so each result reflects just what the callback answers during that call.
 */
#include "host/libretro/retro_pad.h"

#include <array>

namespace host::libretro {
namespace {

constexpr unsigned kPad = RETRO_DEVICE_JOYPAD;
constexpr unsigned kStick = RETRO_DEVICE_ANALOG;

// Thirteen controls and the closing null entry make the 14. A control added without raising the
// size does not compile, and it has to go before the null entry, where a reader of the list stops.
constexpr std::array<retro_input_descriptor, 14> kDescriptors = {{
    {0, kPad, 0, RETRO_DEVICE_ID_JOYPAD_UP, "Walk up (W)"},
    {0, kPad, 0, RETRO_DEVICE_ID_JOYPAD_DOWN, "Walk down (S)"},
    {0, kPad, 0, RETRO_DEVICE_ID_JOYPAD_LEFT, "Walk left (A)"},
    {0, kPad, 0, RETRO_DEVICE_ID_JOYPAD_RIGHT, "Walk right (D)"},
    {0, kPad, 0, RETRO_DEVICE_ID_JOYPAD_B, "Set or remove a marker (Space)"},
    {0, kPad, 0, RETRO_DEVICE_ID_JOYPAD_R, "Walk faster (Left Shift)"},
    {0, kPad, 0, RETRO_DEVICE_ID_JOYPAD_R2, "Walk faster (Left Shift)"},
    {0, kPad, 0, RETRO_DEVICE_ID_JOYPAD_SELECT, "Quit (Esc)"},
    {0, kPad, 0, RETRO_DEVICE_ID_JOYPAD_START, "Leave the title and level screens (Enter)"},
    {0, kStick, RETRO_DEVICE_INDEX_ANALOG_LEFT, RETRO_DEVICE_ID_ANALOG_X, "Walk left / right"},
    {0, kStick, RETRO_DEVICE_INDEX_ANALOG_LEFT, RETRO_DEVICE_ID_ANALOG_Y, "Walk up / down"},
    {0, kStick, RETRO_DEVICE_INDEX_ANALOG_RIGHT, RETRO_DEVICE_ID_ANALOG_X,
     "Look left / right (arrows)"},
    {0, kStick, RETRO_DEVICE_INDEX_ANALOG_RIGHT, RETRO_DEVICE_ID_ANALOG_Y,
     "Look up / down (arrows)"},
    {0, kPad, 0, 0, nullptr},
}};

}  // namespace

// Calls `state` once per control, with one more call for R2 when its analog value is 0. An empty
// PortState would throw std::bad_function_call at the first button.
PadState read_retro_pad(const PortState& state) {
    const auto button = [&state](unsigned id) { return state(kPad, 0, id) != 0; };
    const auto axis = [&state](unsigned index, unsigned id) {
        // Widens the 16-bit value to int without scaling, so an axis spans -32768 to 32767.
        return int{state(kStick, index, id)};
    };
    PadState pad;
    pad.dpad_up = button(RETRO_DEVICE_ID_JOYPAD_UP);
    pad.dpad_down = button(RETRO_DEVICE_ID_JOYPAD_DOWN);
    pad.dpad_left = button(RETRO_DEVICE_ID_JOYPAD_LEFT);
    pad.dpad_right = button(RETRO_DEVICE_ID_JOYPAD_RIGHT);
    pad.a = button(RETRO_DEVICE_ID_JOYPAD_B);
    pad.back = button(RETRO_DEVICE_ID_JOYPAD_SELECT);
    pad.start = button(RETRO_DEVICE_ID_JOYPAD_START);
    pad.right_shoulder = button(RETRO_DEVICE_ID_JOYPAD_R);
    pad.left_x = axis(RETRO_DEVICE_INDEX_ANALOG_LEFT, RETRO_DEVICE_ID_ANALOG_X);
    pad.left_y = axis(RETRO_DEVICE_INDEX_ANALOG_LEFT, RETRO_DEVICE_ID_ANALOG_Y);
    pad.right_x = axis(RETRO_DEVICE_INDEX_ANALOG_RIGHT, RETRO_DEVICE_ID_ANALOG_X);
    pad.right_y = axis(RETRO_DEVICE_INDEX_ANALOG_RIGHT, RETRO_DEVICE_ID_ANALOG_Y);
    // An analog trigger where the pad has one; a digital R2 is all the way in.
    pad.right_trigger = axis(RETRO_DEVICE_INDEX_ANALOG_BUTTON, RETRO_DEVICE_ID_JOYPAD_R2);
    // 32767 is the largest value a 16-bit axis can report. An analog reading of 12000 stays 12000,
    // while a reading of 0 with R2 down becomes 32767.
    if (pad.right_trigger == 0 && button(RETRO_DEVICE_ID_JOYPAD_R2)) pad.right_trigger = 32767;
    return pad;
}

std::span<const retro_input_descriptor> pad_descriptors() {
    return kDescriptors;
}

}  // namespace host::libretro
