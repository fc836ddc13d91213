#include "devices/keyboard.h"

#include "data/sequences.h"
#include "devices/sound.h"
#include "video/hardware.h"

namespace vosk {

namespace {

constexpr std::uint16_t KEYBOARD_DATA_PORT = 0x60;
constexpr std::uint16_t PIC_COMMAND_PORT = 0x20;
constexpr std::uint8_t NON_SPECIFIC_EOI = 0x20;
constexpr std::uint8_t BREAK_BIT = 0x80;
constexpr std::uint8_t EXTENDED_PREFIX = 0xE0;
constexpr std::uint8_t PAUSE_PREFIX = 0xE1;

// Held keys act on make and break; the others act once, when the key is released, so typematic
// repeats of their make code do nothing.
enum class ActsOn : std::uint8_t { make_and_break, break_only };

struct KeyRow {
    std::uint8_t code;  // scan code set 1, bit 7 cleared
    ActsOn acts_on;
    void (*effect)(std::uint8_t pressed);
};

template <std::uint8_t& flag>
void follow_key(std::uint8_t pressed) {
    flag = pressed;
}

template <const auto& sequence>
void start_sequence(std::uint8_t) {
    sound_seq = sequence.data();
}

void end_game(std::uint8_t) {
    running = 0;
}
void toggle_ghost_mode(std::uint8_t) {
    ghost_mode = ghost_mode == 0 ? 1 : 0;
}
void latch_action(std::uint8_t) {
    action_latch = 1;
}

// The separate arrow block, which sends its codes after 0xE0. The keypad's arrows send the same
// codes without the prefix and must not pan; the fake shifts (E0 2A, E0 AA) that keyboards wrap
// around the arrow block land here too and find no row.
constexpr KeyRow extended_keys[] = {
    {0x48, ActsOn::make_and_break, follow_key<pan_up>},
    {0x50, ActsOn::make_and_break, follow_key<pan_down>},
    {0x4B, ActsOn::make_and_break, follow_key<pan_left>},
    {0x4D, ActsOn::make_and_break, follow_key<pan_right>},
};

constexpr KeyRow plain_keys[] = {
    {0x01, ActsOn::break_only, end_game},  // Esc
    {0x02, ActsOn::break_only, start_sequence<seq_caught>},
    {0x03, ActsOn::break_only, start_sequence<seq_pickup>},
    {0x04, ActsOn::break_only, start_sequence<seq_level_clear>},
    {0x05, ActsOn::break_only, start_sequence<seq_all_items>},
    {0x06, ActsOn::break_only, start_sequence<seq_marker>},
    {0x11, ActsOn::make_and_break, follow_key<move_up>},     // W
    {0x1E, ActsOn::make_and_break, follow_key<move_left>},   // A
    {0x1F, ActsOn::make_and_break, follow_key<move_down>},   // S
    {0x20, ActsOn::make_and_break, follow_key<move_right>},  // D
    {0x2A, ActsOn::make_and_break, follow_key<speed_key>},   // Left Shift
    {0x31, ActsOn::break_only, toggle_ghost_mode},           // N
    {0x39, ActsOn::break_only, latch_action},                // Space
};

template <std::size_t N>
void apply_key(const KeyRow (&table)[N], std::uint8_t code, std::uint8_t pressed) {
    for (const KeyRow& row : table) {
        if (row.code != code) continue;
        if (row.acts_on == ActsOn::make_and_break || pressed == 0) row.effect(pressed);
        return;
    }
}

}  // namespace

void keyboard_handler() {
    const std::uint8_t byte = hw::inp(KEYBOARD_DATA_PORT);
    const std::uint8_t pressed = (byte & BREAK_BIT) == 0 ? 1 : 0;
    std::uint8_t scan = byte;
    if (byte != EXTENDED_PREFIX && byte != PAUSE_PREFIX) {
        scan = static_cast<std::uint8_t>(byte & ~BREAK_BIT);
        if (prev_scan == EXTENDED_PREFIX) {
            apply_key(extended_keys, scan, pressed);
        } else {
            apply_key(plain_keys, scan, pressed);
        }
    }
    // A prefix byte has bit 7 set, so it counts as "not a make" for any_key.
    prev_scan = scan;
    any_key = pressed;
    // The byte is ours alone: the BIOS handler is never chained, so it sees no keystrokes.
    hw::outp(PIC_COMMAND_PORT, NON_SPECIFIC_EOI);
}

void keyboard_interrupt(hw::Machine&) {
    keyboard_handler();
}

}  // namespace vosk
