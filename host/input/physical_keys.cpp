/*
 * Holds the one table that ties a key's USB HID usage and browser key code to the scan code bytes
 * it sends. Hosts come in by usage or by browser code and get a pointer to the key's row, and
 * make_of() turns that row into its make bytes. The row's kind tells Set1Keyboard when those bytes
 * are not the whole story, as with fake shifts or the sequences of Print Screen and Pause. The
 * table is constant, so lookups share no changing state and can come in any order.
 */
#include "host/input/physical_keys.h"

#include <algorithm>
#include <array>

namespace host {
namespace {

// The prefix byte of the extended keys; a 0 in that column means the key has none. It is what
// separates keys that share a code: Enter sends 1C and NumpadEnter E0 1C, the left Ctrl sends 1D
// and the right one E0 1D.
constexpr std::uint8_t kE0 = 0xE0;

// Scan code set 1 of an AT keyboard behind a translating controller, by USB HID usage, in the
// keyboard's own order. Print Screen and Pause send sequences of their own (Set1Keyboard builds
// them); their row gives the key's last make code. The ISO key beside Enter reaches the browser as
// "Backslash", the key it sits in for on US boards, and sends the same byte.
constexpr std::array kKeys = {
    PhysicalKey{0x29, "Escape", 0, 0x01, KeyKind::plain},
    PhysicalKey{0x3A, "F1", 0, 0x3B, KeyKind::plain},
    PhysicalKey{0x3B, "F2", 0, 0x3C, KeyKind::plain},
    PhysicalKey{0x3C, "F3", 0, 0x3D, KeyKind::plain},
    PhysicalKey{0x3D, "F4", 0, 0x3E, KeyKind::plain},
    PhysicalKey{0x3E, "F5", 0, 0x3F, KeyKind::plain},
    PhysicalKey{0x3F, "F6", 0, 0x40, KeyKind::plain},
    PhysicalKey{0x40, "F7", 0, 0x41, KeyKind::plain},
    PhysicalKey{0x41, "F8", 0, 0x42, KeyKind::plain},
    PhysicalKey{0x42, "F9", 0, 0x43, KeyKind::plain},
    PhysicalKey{0x43, "F10", 0, 0x44, KeyKind::plain},
    PhysicalKey{0x44, "F11", 0, 0x57, KeyKind::plain},
    PhysicalKey{0x45, "F12", 0, 0x58, KeyKind::plain},
    PhysicalKey{0x47, "ScrollLock", 0, 0x46, KeyKind::plain},
    PhysicalKey{0x35, "Backquote", 0, 0x29, KeyKind::plain},
    PhysicalKey{0x1E, "Digit1", 0, 0x02, KeyKind::plain},
    PhysicalKey{0x1F, "Digit2", 0, 0x03, KeyKind::plain},
    PhysicalKey{0x20, "Digit3", 0, 0x04, KeyKind::plain},
    PhysicalKey{0x21, "Digit4", 0, 0x05, KeyKind::plain},
    PhysicalKey{0x22, "Digit5", 0, 0x06, KeyKind::plain},
    PhysicalKey{0x23, "Digit6", 0, 0x07, KeyKind::plain},
    PhysicalKey{0x24, "Digit7", 0, 0x08, KeyKind::plain},
    PhysicalKey{0x25, "Digit8", 0, 0x09, KeyKind::plain},
    PhysicalKey{0x26, "Digit9", 0, 0x0A, KeyKind::plain},
    PhysicalKey{0x27, "Digit0", 0, 0x0B, KeyKind::plain},
    PhysicalKey{0x2D, "Minus", 0, 0x0C, KeyKind::plain},
    PhysicalKey{0x2E, "Equal", 0, 0x0D, KeyKind::plain},
    PhysicalKey{0x2A, "Backspace", 0, 0x0E, KeyKind::plain},
    PhysicalKey{0x2B, "Tab", 0, 0x0F, KeyKind::plain},
    PhysicalKey{0x14, "KeyQ", 0, 0x10, KeyKind::plain},
    PhysicalKey{0x1A, "KeyW", 0, 0x11, KeyKind::plain},
    PhysicalKey{0x08, "KeyE", 0, 0x12, KeyKind::plain},
    PhysicalKey{0x15, "KeyR", 0, 0x13, KeyKind::plain},
    PhysicalKey{0x17, "KeyT", 0, 0x14, KeyKind::plain},
    PhysicalKey{0x1C, "KeyY", 0, 0x15, KeyKind::plain},
    PhysicalKey{0x18, "KeyU", 0, 0x16, KeyKind::plain},
    PhysicalKey{0x0C, "KeyI", 0, 0x17, KeyKind::plain},
    PhysicalKey{0x12, "KeyO", 0, 0x18, KeyKind::plain},
    PhysicalKey{0x13, "KeyP", 0, 0x19, KeyKind::plain},
    PhysicalKey{0x2F, "BracketLeft", 0, 0x1A, KeyKind::plain},
    PhysicalKey{0x30, "BracketRight", 0, 0x1B, KeyKind::plain},
    PhysicalKey{0x31, "Backslash", 0, 0x2B, KeyKind::plain},
    PhysicalKey{0x32, "", 0, 0x2B, KeyKind::plain},
    PhysicalKey{0x39, "CapsLock", 0, 0x3A, KeyKind::plain},
    PhysicalKey{0x04, "KeyA", 0, 0x1E, KeyKind::plain},
    PhysicalKey{0x16, "KeyS", 0, 0x1F, KeyKind::plain},
    PhysicalKey{0x07, "KeyD", 0, 0x20, KeyKind::plain},
    PhysicalKey{0x09, "KeyF", 0, 0x21, KeyKind::plain},
    PhysicalKey{0x0A, "KeyG", 0, 0x22, KeyKind::plain},
    PhysicalKey{0x0B, "KeyH", 0, 0x23, KeyKind::plain},
    PhysicalKey{0x0D, "KeyJ", 0, 0x24, KeyKind::plain},
    PhysicalKey{0x0E, "KeyK", 0, 0x25, KeyKind::plain},
    PhysicalKey{0x0F, "KeyL", 0, 0x26, KeyKind::plain},
    PhysicalKey{0x33, "Semicolon", 0, 0x27, KeyKind::plain},
    PhysicalKey{0x34, "Quote", 0, 0x28, KeyKind::plain},
    PhysicalKey{0x28, "Enter", 0, 0x1C, KeyKind::plain},
    PhysicalKey{0xE1, "ShiftLeft", 0, 0x2A, KeyKind::plain},
    PhysicalKey{0x64, "IntlBackslash", 0, 0x56, KeyKind::plain},
    PhysicalKey{0x1D, "KeyZ", 0, 0x2C, KeyKind::plain},
    PhysicalKey{0x1B, "KeyX", 0, 0x2D, KeyKind::plain},
    PhysicalKey{0x06, "KeyC", 0, 0x2E, KeyKind::plain},
    PhysicalKey{0x19, "KeyV", 0, 0x2F, KeyKind::plain},
    PhysicalKey{0x05, "KeyB", 0, 0x30, KeyKind::plain},
    PhysicalKey{0x11, "KeyN", 0, 0x31, KeyKind::plain},
    PhysicalKey{0x10, "KeyM", 0, 0x32, KeyKind::plain},
    PhysicalKey{0x36, "Comma", 0, 0x33, KeyKind::plain},
    PhysicalKey{0x37, "Period", 0, 0x34, KeyKind::plain},
    PhysicalKey{0x38, "Slash", 0, 0x35, KeyKind::plain},
    PhysicalKey{0xE5, "ShiftRight", 0, 0x36, KeyKind::plain},
    PhysicalKey{0xE0, "ControlLeft", 0, 0x1D, KeyKind::plain},
    PhysicalKey{0xE3, "MetaLeft", kE0, 0x5B, KeyKind::plain},
    PhysicalKey{0xE2, "AltLeft", 0, 0x38, KeyKind::plain},
    PhysicalKey{0x2C, "Space", 0, 0x39, KeyKind::plain},
    PhysicalKey{0xE6, "AltRight", kE0, 0x38, KeyKind::plain},
    PhysicalKey{0xE7, "MetaRight", kE0, 0x5C, KeyKind::plain},
    PhysicalKey{0x65, "ContextMenu", kE0, 0x5D, KeyKind::plain},
    PhysicalKey{0xE4, "ControlRight", kE0, 0x1D, KeyKind::plain},
    PhysicalKey{0x49, "Insert", kE0, 0x52, KeyKind::grey},
    PhysicalKey{0x4A, "Home", kE0, 0x47, KeyKind::grey},
    PhysicalKey{0x4B, "PageUp", kE0, 0x49, KeyKind::grey},
    PhysicalKey{0x4C, "Delete", kE0, 0x53, KeyKind::grey},
    PhysicalKey{0x4D, "End", kE0, 0x4F, KeyKind::grey},
    PhysicalKey{0x4E, "PageDown", kE0, 0x51, KeyKind::grey},
    PhysicalKey{0x52, "ArrowUp", kE0, 0x48, KeyKind::grey},
    PhysicalKey{0x50, "ArrowLeft", kE0, 0x4B, KeyKind::grey},
    PhysicalKey{0x51, "ArrowDown", kE0, 0x50, KeyKind::grey},
    PhysicalKey{0x4F, "ArrowRight", kE0, 0x4D, KeyKind::grey},
    PhysicalKey{0x53, "NumLock", 0, 0x45, KeyKind::plain},
    PhysicalKey{0x54, "NumpadDivide", kE0, 0x35, KeyKind::keypad_slash},
    PhysicalKey{0x55, "NumpadMultiply", 0, 0x37, KeyKind::plain},
    PhysicalKey{0x56, "NumpadSubtract", 0, 0x4A, KeyKind::plain},
    PhysicalKey{0x57, "NumpadAdd", 0, 0x4E, KeyKind::plain},
    PhysicalKey{0x58, "NumpadEnter", kE0, 0x1C, KeyKind::plain},
    PhysicalKey{0x5F, "Numpad7", 0, 0x47, KeyKind::plain},
    PhysicalKey{0x60, "Numpad8", 0, 0x48, KeyKind::plain},
    PhysicalKey{0x61, "Numpad9", 0, 0x49, KeyKind::plain},
    PhysicalKey{0x5C, "Numpad4", 0, 0x4B, KeyKind::plain},
    PhysicalKey{0x5D, "Numpad5", 0, 0x4C, KeyKind::plain},
    PhysicalKey{0x5E, "Numpad6", 0, 0x4D, KeyKind::plain},
    PhysicalKey{0x59, "Numpad1", 0, 0x4F, KeyKind::plain},
    PhysicalKey{0x5A, "Numpad2", 0, 0x50, KeyKind::plain},
    PhysicalKey{0x5B, "Numpad3", 0, 0x51, KeyKind::plain},
    PhysicalKey{0x62, "Numpad0", 0, 0x52, KeyKind::plain},
    PhysicalKey{0x63, "NumpadDecimal", 0, 0x53, KeyKind::plain},
    PhysicalKey{0x46, "PrintScreen", kE0, 0x37, KeyKind::print_screen},
    PhysicalKey{0x48, "Pause", 0, 0x45, KeyKind::pause},
};

}  // namespace

// The span views the static table itself, so it stays valid for the whole run and keeps the rows'
// order. Usages are unique among the rows, but bytes are not: Backslash and the row after it both
// send 2B, and NumLock and Pause both list 45. A reverse map from bytes to keys must therefore
// choose between rows.
std::span<const PhysicalKey> physical_keys() {
    return kKeys;
}

// A linear search that returns the first match. As no two rows share a usage, that is the only
// one; a second row with the same usage would never be found here. The pointer is to the static
// table, so callers may keep it and must not free it. Callers that take usages from outside need
// the null check, as Set1Keyboard::press() does.
const PhysicalKey* find_physical_key(KeyUsage usage) {
    const auto it = std::find_if(kKeys.begin(), kKeys.end(),
                                 [usage](const PhysicalKey& key) { return key.usage == usage; });
    // Dereferencing and taking the address turns the array iterator into a plain pointer; end()
    // must be ruled out first, since it refers to no row.
    return it == kKeys.end() ? nullptr : &*it;
}

// The code is compared exactly, case included, so "KeyW" is found and "keyw" is not. The named
// keys of scripts come through here, which makes a changed dom_code in the table a change to
// key_names.cpp too.
const PhysicalKey* find_physical_key(std::string_view dom_code) {
    // A row may leave its dom_code blank when the browser cannot tell the key apart. Without this
    // test, a blank code from a caller would match such a row and be taken for that key.
    if (dom_code.empty()) return nullptr;
    const auto it = std::find_if(kKeys.begin(), kKeys.end(), [dom_code](const PhysicalKey& key) {
        return key.dom_code == dom_code;
    });
    return it == kKeys.end() ? nullptr : &*it;
}

// Gives one byte for a plain code and two for an extended one: Numpad8 gives 48, ArrowUp gives E0
// 48. The code must be the last byte, because break_bytes_for() sets bit 7 there and leaves the
// prefix alone. For Pause this gives just 45, the same as NumLock, and for Print Screen E0 37
// without the fake shift, so Set1Keyboard::press() handles both kinds before it gets to this call.
ScanBytes make_of(const PhysicalKey& key) {
    // A prefix of 0 is a marker in the table and must not be sent as a byte.
    return key.prefix != 0 ? ScanBytes{key.prefix, key.code} : ScanBytes{key.code};
}

}  // namespace host
