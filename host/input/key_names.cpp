/*
 * Translates between the key names of a script and their scan code bytes, in both directions. The
 * table here holds just names and browser key codes; the bytes come from the physical key table at
 * each call, so they are written down in one place. Breaks are derived from makes, which lets the
 * reverse lookup test either direction with the same rows.
 */
#include "host/input/key_names.h"

#include <array>

#include "host/input/physical_keys.h"

namespace host {
namespace {

struct NamedKey {
    std::string_view name;
    std::string_view dom_code;  // the physical key, whose bytes the key table holds
};

// The keys a script may name. The letters come in keyboard-row order.
constexpr std::array kNamedKeys = {
    NamedKey{"Esc", "Escape"},
    NamedKey{"1", "Digit1"},
    NamedKey{"2", "Digit2"},
    NamedKey{"3", "Digit3"},
    NamedKey{"4", "Digit4"},
    NamedKey{"5", "Digit5"},
    NamedKey{"Q", "KeyQ"},
    NamedKey{"W", "KeyW"},
    NamedKey{"E", "KeyE"},
    NamedKey{"R", "KeyR"},
    NamedKey{"T", "KeyT"},
    NamedKey{"Y", "KeyY"},
    NamedKey{"U", "KeyU"},
    NamedKey{"I", "KeyI"},
    NamedKey{"O", "KeyO"},
    NamedKey{"P", "KeyP"},
    NamedKey{"A", "KeyA"},
    NamedKey{"S", "KeyS"},
    NamedKey{"D", "KeyD"},
    NamedKey{"F", "KeyF"},
    NamedKey{"G", "KeyG"},
    NamedKey{"H", "KeyH"},
    NamedKey{"J", "KeyJ"},
    NamedKey{"K", "KeyK"},
    NamedKey{"L", "KeyL"},
    NamedKey{"Z", "KeyZ"},
    NamedKey{"X", "KeyX"},
    NamedKey{"C", "KeyC"},
    NamedKey{"V", "KeyV"},
    NamedKey{"B", "KeyB"},
    NamedKey{"N", "KeyN"},
    NamedKey{"M", "KeyM"},
    NamedKey{"Space", "Space"},
    NamedKey{"LShift", "ShiftLeft"},
    NamedKey{"RShift", "ShiftRight"},
    NamedKey{"LCtrl", "ControlLeft"},
    NamedKey{"Enter", "Enter"},
    NamedKey{"KP8", "Numpad8"},
    NamedKey{"KP2", "Numpad2"},
    NamedKey{"KP4", "Numpad4"},
    NamedKey{"KP6", "Numpad6"},
    NamedKey{"Up", "ArrowUp"},
    NamedKey{"Down", "ArrowDown"},
    NamedKey{"Left", "ArrowLeft"},
    NamedKey{"Right", "ArrowRight"},
};

// The lookup result is dereferenced unchecked, so each dom_code in kNamedKeys must have a row in
// the physical key table.
ScanBytes make_of(const NamedKey& key) {
    return host::make_of(*find_physical_key(key.dom_code));
}

}  // namespace

std::optional<ScanBytes> make_bytes_for_key(std::string_view name) {
    for (const NamedKey& key : kNamedKeys) {
        if (key.name == name) return make_of(key);
    }
    return std::nullopt;
}

// Up's make E0 48 becomes E0 C8. Empty input stays empty, as back() needs at least one byte.
ScanBytes break_bytes_for(const ScanBytes& make) {
    ScanBytes result = make;
    if (!result.empty()) result.back() |= 0x80;
    return result;
}

// The whole sequence must match, prefix included: 48 going down is KP8, while E0 48 is Up.
std::optional<std::string_view> key_name_for(const ScanBytes& bytes, bool down) {
    for (const NamedKey& key : kNamedKeys) {
        const ScanBytes make = make_of(key);
        if ((down ? make : break_bytes_for(make)) == bytes) return key.name;
    }
    return std::nullopt;
}

}  // namespace host
