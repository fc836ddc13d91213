/*
 * Translates between two numberings of the same physical keys by searching one fixed table in both
 * directions. Each row pairs a frontend code with a USB usage, and the two lookups and the span
 * handed out read the same rows, so they cannot disagree. A new key therefore needs one new row
 * and nothing else here; the array takes its length from its rows. No state changes after compile
 * time, so calls may come in any order.
 */
#include "host/libretro/retro_keys.h"

#include <libretro.h>

#include <algorithm>
#include <array>

namespace host::libretro {
namespace {

// In the keyboard's own order, as the shared table. RetroArch names keys by what a US layout
// prints on them, so the key right of L is RETROK_SEMICOLON whatever the player's layout says;
// RETROK_OEM_102 is the ISO key beside Left Shift.
constexpr std::array kKeys = {
    RetroKey{RETROK_ESCAPE, 0x29},
    RetroKey{RETROK_F1, 0x3A},
    RetroKey{RETROK_F2, 0x3B},
    RetroKey{RETROK_F3, 0x3C},
    RetroKey{RETROK_F4, 0x3D},
    RetroKey{RETROK_F5, 0x3E},
    RetroKey{RETROK_F6, 0x3F},
    RetroKey{RETROK_F7, 0x40},
    RetroKey{RETROK_F8, 0x41},
    RetroKey{RETROK_F9, 0x42},
    RetroKey{RETROK_F10, 0x43},
    RetroKey{RETROK_F11, 0x44},
    RetroKey{RETROK_F12, 0x45},
    RetroKey{RETROK_PRINT, 0x46},
    RetroKey{RETROK_SCROLLOCK, 0x47},
    RetroKey{RETROK_PAUSE, 0x48},
    RetroKey{RETROK_BACKQUOTE, 0x35},
    RetroKey{RETROK_1, 0x1E},
    RetroKey{RETROK_2, 0x1F},
    RetroKey{RETROK_3, 0x20},
    RetroKey{RETROK_4, 0x21},
    RetroKey{RETROK_5, 0x22},
    RetroKey{RETROK_6, 0x23},
    RetroKey{RETROK_7, 0x24},
    RetroKey{RETROK_8, 0x25},
    RetroKey{RETROK_9, 0x26},
    RetroKey{RETROK_0, 0x27},
    RetroKey{RETROK_MINUS, 0x2D},
    RetroKey{RETROK_EQUALS, 0x2E},
    RetroKey{RETROK_BACKSPACE, 0x2A},
    RetroKey{RETROK_TAB, 0x2B},
    RetroKey{RETROK_q, 0x14},
    RetroKey{RETROK_w, 0x1A},
    RetroKey{RETROK_e, 0x08},
    RetroKey{RETROK_r, 0x15},
    RetroKey{RETROK_t, 0x17},
    RetroKey{RETROK_y, 0x1C},
    RetroKey{RETROK_u, 0x18},
    RetroKey{RETROK_i, 0x0C},
    RetroKey{RETROK_o, 0x12},
    RetroKey{RETROK_p, 0x13},
    RetroKey{RETROK_LEFTBRACKET, 0x2F},
    RetroKey{RETROK_RIGHTBRACKET, 0x30},
    RetroKey{RETROK_BACKSLASH, 0x31},
    RetroKey{RETROK_CAPSLOCK, 0x39},
    RetroKey{RETROK_a, 0x04},
    RetroKey{RETROK_s, 0x16},
    RetroKey{RETROK_d, 0x07},
    RetroKey{RETROK_f, 0x09},
    RetroKey{RETROK_g, 0x0A},
    RetroKey{RETROK_h, 0x0B},
    RetroKey{RETROK_j, 0x0D},
    RetroKey{RETROK_k, 0x0E},
    RetroKey{RETROK_l, 0x0F},
    RetroKey{RETROK_SEMICOLON, 0x33},
    RetroKey{RETROK_QUOTE, 0x34},
    RetroKey{RETROK_RETURN, 0x28},
    RetroKey{RETROK_LSHIFT, 0xE1},
    RetroKey{RETROK_OEM_102, 0x64},
    RetroKey{RETROK_z, 0x1D},
    RetroKey{RETROK_x, 0x1B},
    RetroKey{RETROK_c, 0x06},
    RetroKey{RETROK_v, 0x19},
    RetroKey{RETROK_b, 0x05},
    RetroKey{RETROK_n, 0x11},
    RetroKey{RETROK_m, 0x10},
    RetroKey{RETROK_COMMA, 0x36},
    RetroKey{RETROK_PERIOD, 0x37},
    RetroKey{RETROK_SLASH, 0x38},
    RetroKey{RETROK_RSHIFT, 0xE5},
    RetroKey{RETROK_LCTRL, 0xE0},
    RetroKey{RETROK_LSUPER, 0xE3},
    RetroKey{RETROK_LALT, 0xE2},
    RetroKey{RETROK_SPACE, 0x2C},
    RetroKey{RETROK_RALT, 0xE6},
    RetroKey{RETROK_RSUPER, 0xE7},
    RetroKey{RETROK_MENU, 0x65},
    RetroKey{RETROK_RCTRL, 0xE4},
    RetroKey{RETROK_INSERT, 0x49},
    RetroKey{RETROK_HOME, 0x4A},
    RetroKey{RETROK_PAGEUP, 0x4B},
    RetroKey{RETROK_DELETE, 0x4C},
    RetroKey{RETROK_END, 0x4D},
    RetroKey{RETROK_PAGEDOWN, 0x4E},
    RetroKey{RETROK_UP, 0x52},
    RetroKey{RETROK_LEFT, 0x50},
    RetroKey{RETROK_DOWN, 0x51},
    RetroKey{RETROK_RIGHT, 0x4F},
    RetroKey{RETROK_NUMLOCK, 0x53},
    RetroKey{RETROK_KP_DIVIDE, 0x54},
    RetroKey{RETROK_KP_MULTIPLY, 0x55},
    RetroKey{RETROK_KP_MINUS, 0x56},
    RetroKey{RETROK_KP_PLUS, 0x57},
    RetroKey{RETROK_KP_ENTER, 0x58},
    RetroKey{RETROK_KP7, 0x5F},
    RetroKey{RETROK_KP8, 0x60},
    RetroKey{RETROK_KP9, 0x61},
    RetroKey{RETROK_KP4, 0x5C},
    RetroKey{RETROK_KP5, 0x5D},
    RetroKey{RETROK_KP6, 0x5E},
    RetroKey{RETROK_KP1, 0x59},
    RetroKey{RETROK_KP2, 0x5A},
    RetroKey{RETROK_KP3, 0x5B},
    RetroKey{RETROK_KP0, 0x62},
    RetroKey{RETROK_KP_PERIOD, 0x63},
};

}  // namespace

// Hands out a view of the table, not a copy. The table has static storage, so the span stays valid
// for the life of the program and the caller frees nothing.
std::span<const RetroKey> retro_keys() {
    return kKeys;
}

// Finds the row whose frontend code matches and returns its usage, for example RETROK_q gives
// 0x14. A code with no row, such as RETROK_UNKNOWN or RETROK_KP_EQUALS, gives nullopt, so callers
// have to test the result before using it.
std::optional<KeyUsage> usage_of_retro_key(unsigned retro_key) {
    // A linear scan, because the rows follow the keyboard's layout and are sorted by neither
    // number; a binary search would miss keys.
    const auto it = std::find_if(kKeys.begin(), kKeys.end(), [retro_key](const RetroKey& key) {
        return key.retro_key == retro_key;
    });
    // The end iterator points at no row, so this test has to come before the dereference below.
    if (it == kKeys.end()) return std::nullopt;
    return it->usage;
}

// The inverse of usage_of_retro_key: 0x14 gives RETROK_q back. This round trip holds because no
// code and no usage appears in two rows; with a duplicate, the scan would stop at the first and
// the later row could not be reached from this side.
std::optional<unsigned> retro_key_of_usage(KeyUsage usage) {
    const auto it = std::find_if(kKeys.begin(), kKeys.end(),
                                 [usage](const RetroKey& key) { return key.usage == usage; });
    // Reached for usages outside the table, such as 0x32, which has no row.
    if (it == kKeys.end()) return std::nullopt;
    return it->retro_key;
}

}  // namespace host::libretro
