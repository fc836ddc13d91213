// The PC keyboard's physical keys, as every host names them: by USB HID usage (the keyboard
// page's number for the key, which SDL uses as its scancode), by the browser's
// KeyboardEvent.code, and by the scan code set 1 bytes the key sends. One table for the window
// and the web page, so the same key sends the same bytes in both.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "host/input/key_names.h"

namespace host {

// A key's USB HID usage on the keyboard page (0x07).
using KeyUsage = std::uint16_t;

enum class KeyKind : std::uint8_t {
    plain,         // make; break = make | 0x80 on the last byte
    grey,          // the separate navigation block: fake shifts when a Shift is held
    keypad_slash,  // fake shifts like the grey keys
    print_screen,  // a sequence of its own that depends on the modifiers
    pause,         // make and break at once on the press, nothing on the release
};

struct PhysicalKey {
    KeyUsage usage;
    std::string_view dom_code;  // "" for a key the browser cannot tell apart from another
    std::uint8_t prefix;        // 0 or 0xE0
    std::uint8_t code;
    KeyKind kind;
};

// The usages Set1Keyboard needs by name: the modifiers change what other keys send.
namespace usage {
constexpr KeyUsage kPrintScreen = 0x46;
constexpr KeyUsage kPause = 0x48;
constexpr KeyUsage kLeftCtrl = 0xE0;
constexpr KeyUsage kLeftShift = 0xE1;
constexpr KeyUsage kLeftAlt = 0xE2;
constexpr KeyUsage kRightCtrl = 0xE4;
constexpr KeyUsage kRightShift = 0xE5;
constexpr KeyUsage kRightAlt = 0xE6;
}  // namespace usage

std::span<const PhysicalKey> physical_keys();
// nullptr for a key the PC keyboard lacks.
const PhysicalKey* find_physical_key(KeyUsage usage);
const PhysicalKey* find_physical_key(std::string_view dom_code);
// What the key sends going down, without the fake shifts some keys add while a shift is held.
ScanBytes make_of(const PhysicalKey& key);

}  // namespace host
