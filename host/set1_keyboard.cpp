/*
 * Turns SDL key presses and releases into the set 1 bytes a PC keyboard would send, using a fixed
 * table plus separate branches for Print Screen and Pause. What ties the calls together is the
 * list of held keys, in press order: a press adds to it, a release removes from it, and both look
 * up Shift, Ctrl and Alt there to choose the bytes. The modifiers must therefore pass through the
 * same object, ahead of the keys they affect. When the focus is lost, the list is emptied through
 * the ordinary release path.
 */
#include "host/set1_keyboard.h"

#include <algorithm>
#include <array>
#include <optional>

namespace host {
namespace {

// Press and release only ask whether a key is plain or not, so the other two kinds give the same
// bytes.
enum class Kind : std::uint8_t {
    plain,        // make, break = make | 0x80 on the last byte
    grey,         // fake shifts when a Shift is held
    keypad_slash  // fake shifts like the grey keys
};

// A prefix of 0 means the key sends its code alone. Codes stay below 0x80, because the top bit is
// what marks a break.
struct KeyEntry {
    SDL_Scancode scancode;
    std::uint8_t prefix;  // 0 or 0xE0
    std::uint8_t code;
    Kind kind;
};

constexpr std::uint8_t E0 = 0xE0;

// Scan code set 1 by SDL scancode. Print Screen and Pause send sequences of their own and are
// handled apart.
constexpr std::array kKeys = {
    KeyEntry{SDL_SCANCODE_ESCAPE, 0, 0x01, Kind::plain},
    KeyEntry{SDL_SCANCODE_F1, 0, 0x3B, Kind::plain},
    KeyEntry{SDL_SCANCODE_F2, 0, 0x3C, Kind::plain},
    KeyEntry{SDL_SCANCODE_F3, 0, 0x3D, Kind::plain},
    KeyEntry{SDL_SCANCODE_F4, 0, 0x3E, Kind::plain},
    KeyEntry{SDL_SCANCODE_F5, 0, 0x3F, Kind::plain},
    KeyEntry{SDL_SCANCODE_F6, 0, 0x40, Kind::plain},
    KeyEntry{SDL_SCANCODE_F7, 0, 0x41, Kind::plain},
    KeyEntry{SDL_SCANCODE_F8, 0, 0x42, Kind::plain},
    KeyEntry{SDL_SCANCODE_F9, 0, 0x43, Kind::plain},
    KeyEntry{SDL_SCANCODE_F10, 0, 0x44, Kind::plain},
    KeyEntry{SDL_SCANCODE_F11, 0, 0x57, Kind::plain},
    KeyEntry{SDL_SCANCODE_F12, 0, 0x58, Kind::plain},
    KeyEntry{SDL_SCANCODE_SCROLLLOCK, 0, 0x46, Kind::plain},
    KeyEntry{SDL_SCANCODE_GRAVE, 0, 0x29, Kind::plain},
    KeyEntry{SDL_SCANCODE_1, 0, 0x02, Kind::plain},
    KeyEntry{SDL_SCANCODE_2, 0, 0x03, Kind::plain},
    KeyEntry{SDL_SCANCODE_3, 0, 0x04, Kind::plain},
    KeyEntry{SDL_SCANCODE_4, 0, 0x05, Kind::plain},
    KeyEntry{SDL_SCANCODE_5, 0, 0x06, Kind::plain},
    KeyEntry{SDL_SCANCODE_6, 0, 0x07, Kind::plain},
    KeyEntry{SDL_SCANCODE_7, 0, 0x08, Kind::plain},
    KeyEntry{SDL_SCANCODE_8, 0, 0x09, Kind::plain},
    KeyEntry{SDL_SCANCODE_9, 0, 0x0A, Kind::plain},
    KeyEntry{SDL_SCANCODE_0, 0, 0x0B, Kind::plain},
    KeyEntry{SDL_SCANCODE_MINUS, 0, 0x0C, Kind::plain},
    KeyEntry{SDL_SCANCODE_EQUALS, 0, 0x0D, Kind::plain},
    KeyEntry{SDL_SCANCODE_BACKSPACE, 0, 0x0E, Kind::plain},
    KeyEntry{SDL_SCANCODE_TAB, 0, 0x0F, Kind::plain},
    KeyEntry{SDL_SCANCODE_Q, 0, 0x10, Kind::plain},
    KeyEntry{SDL_SCANCODE_W, 0, 0x11, Kind::plain},
    KeyEntry{SDL_SCANCODE_E, 0, 0x12, Kind::plain},
    KeyEntry{SDL_SCANCODE_R, 0, 0x13, Kind::plain},
    KeyEntry{SDL_SCANCODE_T, 0, 0x14, Kind::plain},
    KeyEntry{SDL_SCANCODE_Y, 0, 0x15, Kind::plain},
    KeyEntry{SDL_SCANCODE_U, 0, 0x16, Kind::plain},
    KeyEntry{SDL_SCANCODE_I, 0, 0x17, Kind::plain},
    KeyEntry{SDL_SCANCODE_O, 0, 0x18, Kind::plain},
    KeyEntry{SDL_SCANCODE_P, 0, 0x19, Kind::plain},
    KeyEntry{SDL_SCANCODE_LEFTBRACKET, 0, 0x1A, Kind::plain},
    KeyEntry{SDL_SCANCODE_RIGHTBRACKET, 0, 0x1B, Kind::plain},
    KeyEntry{SDL_SCANCODE_BACKSLASH, 0, 0x2B, Kind::plain},
    KeyEntry{SDL_SCANCODE_NONUSHASH, 0, 0x2B, Kind::plain},
    KeyEntry{SDL_SCANCODE_CAPSLOCK, 0, 0x3A, Kind::plain},
    KeyEntry{SDL_SCANCODE_A, 0, 0x1E, Kind::plain},
    KeyEntry{SDL_SCANCODE_S, 0, 0x1F, Kind::plain},
    KeyEntry{SDL_SCANCODE_D, 0, 0x20, Kind::plain},
    KeyEntry{SDL_SCANCODE_F, 0, 0x21, Kind::plain},
    KeyEntry{SDL_SCANCODE_G, 0, 0x22, Kind::plain},
    KeyEntry{SDL_SCANCODE_H, 0, 0x23, Kind::plain},
    KeyEntry{SDL_SCANCODE_J, 0, 0x24, Kind::plain},
    KeyEntry{SDL_SCANCODE_K, 0, 0x25, Kind::plain},
    KeyEntry{SDL_SCANCODE_L, 0, 0x26, Kind::plain},
    KeyEntry{SDL_SCANCODE_SEMICOLON, 0, 0x27, Kind::plain},
    KeyEntry{SDL_SCANCODE_APOSTROPHE, 0, 0x28, Kind::plain},
    KeyEntry{SDL_SCANCODE_RETURN, 0, 0x1C, Kind::plain},
    KeyEntry{SDL_SCANCODE_LSHIFT, 0, 0x2A, Kind::plain},
    KeyEntry{SDL_SCANCODE_NONUSBACKSLASH, 0, 0x56, Kind::plain},
    KeyEntry{SDL_SCANCODE_Z, 0, 0x2C, Kind::plain},
    KeyEntry{SDL_SCANCODE_X, 0, 0x2D, Kind::plain},
    KeyEntry{SDL_SCANCODE_C, 0, 0x2E, Kind::plain},
    KeyEntry{SDL_SCANCODE_V, 0, 0x2F, Kind::plain},
    KeyEntry{SDL_SCANCODE_B, 0, 0x30, Kind::plain},
    KeyEntry{SDL_SCANCODE_N, 0, 0x31, Kind::plain},
    KeyEntry{SDL_SCANCODE_M, 0, 0x32, Kind::plain},
    KeyEntry{SDL_SCANCODE_COMMA, 0, 0x33, Kind::plain},
    KeyEntry{SDL_SCANCODE_PERIOD, 0, 0x34, Kind::plain},
    KeyEntry{SDL_SCANCODE_SLASH, 0, 0x35, Kind::plain},
    KeyEntry{SDL_SCANCODE_RSHIFT, 0, 0x36, Kind::plain},
    KeyEntry{SDL_SCANCODE_LCTRL, 0, 0x1D, Kind::plain},
    KeyEntry{SDL_SCANCODE_LGUI, E0, 0x5B, Kind::plain},
    KeyEntry{SDL_SCANCODE_LALT, 0, 0x38, Kind::plain},
    KeyEntry{SDL_SCANCODE_SPACE, 0, 0x39, Kind::plain},
    KeyEntry{SDL_SCANCODE_RALT, E0, 0x38, Kind::plain},
    KeyEntry{SDL_SCANCODE_RGUI, E0, 0x5C, Kind::plain},
    KeyEntry{SDL_SCANCODE_APPLICATION, E0, 0x5D, Kind::plain},
    KeyEntry{SDL_SCANCODE_RCTRL, E0, 0x1D, Kind::plain},
    KeyEntry{SDL_SCANCODE_INSERT, E0, 0x52, Kind::grey},
    KeyEntry{SDL_SCANCODE_HOME, E0, 0x47, Kind::grey},
    KeyEntry{SDL_SCANCODE_PAGEUP, E0, 0x49, Kind::grey},
    KeyEntry{SDL_SCANCODE_DELETE, E0, 0x53, Kind::grey},
    KeyEntry{SDL_SCANCODE_END, E0, 0x4F, Kind::grey},
    KeyEntry{SDL_SCANCODE_PAGEDOWN, E0, 0x51, Kind::grey},
    KeyEntry{SDL_SCANCODE_UP, E0, 0x48, Kind::grey},
    KeyEntry{SDL_SCANCODE_LEFT, E0, 0x4B, Kind::grey},
    KeyEntry{SDL_SCANCODE_DOWN, E0, 0x50, Kind::grey},
    KeyEntry{SDL_SCANCODE_RIGHT, E0, 0x4D, Kind::grey},
    KeyEntry{SDL_SCANCODE_NUMLOCKCLEAR, 0, 0x45, Kind::plain},
    KeyEntry{SDL_SCANCODE_KP_DIVIDE, E0, 0x35, Kind::keypad_slash},
    KeyEntry{SDL_SCANCODE_KP_MULTIPLY, 0, 0x37, Kind::plain},
    KeyEntry{SDL_SCANCODE_KP_MINUS, 0, 0x4A, Kind::plain},
    KeyEntry{SDL_SCANCODE_KP_PLUS, 0, 0x4E, Kind::plain},
    KeyEntry{SDL_SCANCODE_KP_ENTER, E0, 0x1C, Kind::plain},
    KeyEntry{SDL_SCANCODE_KP_7, 0, 0x47, Kind::plain},
    KeyEntry{SDL_SCANCODE_KP_8, 0, 0x48, Kind::plain},
    KeyEntry{SDL_SCANCODE_KP_9, 0, 0x49, Kind::plain},
    KeyEntry{SDL_SCANCODE_KP_4, 0, 0x4B, Kind::plain},
    KeyEntry{SDL_SCANCODE_KP_5, 0, 0x4C, Kind::plain},
    KeyEntry{SDL_SCANCODE_KP_6, 0, 0x4D, Kind::plain},
    KeyEntry{SDL_SCANCODE_KP_1, 0, 0x4F, Kind::plain},
    KeyEntry{SDL_SCANCODE_KP_2, 0, 0x50, Kind::plain},
    KeyEntry{SDL_SCANCODE_KP_3, 0, 0x51, Kind::plain},
    KeyEntry{SDL_SCANCODE_KP_0, 0, 0x52, Kind::plain},
    KeyEntry{SDL_SCANCODE_KP_PERIOD, 0, 0x53, Kind::plain},
};

// Matches on the scancode, not on the bytes, since two keys may share a code: backslash and the
// non-US hash key both send 2B.
std::optional<KeyEntry> find_key(SDL_Scancode scancode) {
    for (const KeyEntry& entry : kKeys) {
        if (entry.scancode == scancode) return entry;
    }
    return std::nullopt;
}

// The make without any fake shifts: Right Ctrl gives E0 1D, Left Ctrl just 1D. Releases derive
// their break from it too.
ScanBytes own_make(const KeyEntry& key) {
    if (key.prefix != 0) return {key.prefix, key.code};
    return {key.code};
}

void append(ScanBytes& to, std::initializer_list<std::uint8_t> bytes) {
    to.insert(to.end(), bytes);
}

// Pause: the whole make and break of Ctrl+NumLock on press, nothing on release, no repeat.
// Ctrl+Pause is Break, sent as E0 46 E0 C6.
constexpr std::array<std::uint8_t, 6> kPause = {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5};
constexpr std::array<std::uint8_t, 4> kCtrlBreak = {0xE0, 0x46, 0xE0, 0xC6};

}  // namespace

bool Set1Keyboard::held(SDL_Scancode key) const {
    return std::find(held_.begin(), held_.end(), key) != held_.end();
}

// Keeps the remaining keys in press order, which release_all relies on. A key that is not in the
// list changes nothing.
void Set1Keyboard::forget(SDL_Scancode key) {
    held_.erase(std::remove(held_.begin(), held_.end(), key), held_.end());
}

ScanBytes Set1Keyboard::press(SDL_Scancode key, bool repeat) {
    // The modifiers are read before the new key joins the list, so a key going down never counts
    // as its own modifier.
    const bool ctrl = held(SDL_SCANCODE_LCTRL) || held(SDL_SCANCODE_RCTRL);
    const bool alt = held(SDL_SCANCODE_LALT) || held(SDL_SCANCODE_RALT);
    const bool lshift = held(SDL_SCANCODE_LSHIFT);
    const bool rshift = held(SDL_SCANCODE_RSHIFT);
    if (key == SDL_SCANCODE_PAUSE) {
        // Pause is not put in the held list, as its press already contains the break. Its release
        // then finds nothing held and sends nothing, and release_all passes over it.
        if (repeat) return {};
        return ctrl ? ScanBytes(kCtrlBreak.begin(), kCtrlBreak.end())
                    : ScanBytes(kPause.begin(), kPause.end());
    }
    if (key == SDL_SCANCODE_PRINTSCREEN) {
        if (repeat || held(key)) return {};
        held_.push_back(key);
        // Alt is tested first, so it wins over Ctrl and Shift held with it.
        if (alt) return {0x54};  // SysRq
        if (ctrl || lshift || rshift) return {0xE0, 0x37};
        // With no modifier held the key brings its own fake Shift press, E0 2A, which the release
        // takes back with E0 AA.
        return {0xE0, 0x2A, 0xE0, 0x37};
    }
    const auto entry = find_key(key);
    // Unknown keys leave before they are recorded, so their release is silent as well.
    if (!entry) return {};
    // Whether this is a first press is decided by the list, not by `repeat`. A key still down
    // after release_all emptied the list counts as newly pressed when its next repeat arrives, and
    // is held again.
    const bool first = !held(key);
    if (first) held_.push_back(key);
    // Typematic repeat re-sends the key's own make bytes only.
    ScanBytes bytes;
    // With Left Shift held, Up sends E0 AA E0 48 on the first press and only E0 48 on each repeat.
    if (first && entry->kind != Kind::plain) {
        if (lshift) append(bytes, {0xE0, 0xAA});
        if (rshift) append(bytes, {0xE0, 0xB6});
    }
    const ScanBytes make = own_make(*entry);
    bytes.insert(bytes.end(), make.begin(), make.end());
    return bytes;
}

ScanBytes Set1Keyboard::release(SDL_Scancode key) {
    // Covers keys that release_all has already let go: their real release, coming later, sends no
    // second break.
    if (!held(key)) return {};
    // Done before any return below, so each call from release_all shortens the list and its loop
    // ends.
    forget(key);
    if (key == SDL_SCANCODE_PRINTSCREEN) {
        // Uses the modifiers held at this moment, tested in the same order as in press.
        if (held(SDL_SCANCODE_LALT) || held(SDL_SCANCODE_RALT)) return {0xD4};
        if (held(SDL_SCANCODE_LCTRL) || held(SDL_SCANCODE_RCTRL) || held(SDL_SCANCODE_LSHIFT) ||
            held(SDL_SCANCODE_RSHIFT)) {
            return {0xE0, 0xB7};
        }
        return {0xE0, 0xB7, 0xE0, 0xAA};
    }
    const auto entry = find_key(key);
    if (!entry) return {};
    ScanBytes bytes = break_bytes_for(own_make(*entry));
    if (entry->kind != Kind::plain) {
        // Puts the Shifts back in the reverse of the order press lifted them. With Left Shift
        // held, releasing Up sends E0 C8 E0 2A.
        if (held(SDL_SCANCODE_RSHIFT)) append(bytes, {0xE0, 0x36});
        if (held(SDL_SCANCODE_LSHIFT)) append(bytes, {0xE0, 0x2A});
    }
    return bytes;
}

std::vector<ScanBytes> Set1Keyboard::release_all() {
    std::vector<ScanBytes> breaks;
    while (!held_.empty()) {
        // The key is passed by value, so erasing the front element inside release does not disturb
        // it. A Shift pressed before Up goes first here, so Up's break then follows without a fake
        // Shift: AA, then E0 C8.
        ScanBytes bytes = release(held_.front());
        if (!bytes.empty()) breaks.push_back(std::move(bytes));
    }
    return breaks;
}

}  // namespace host
