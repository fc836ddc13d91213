/*
 * Turns key names into scan-code set 1 bytes and back by searching one constant table from the
 * top. Both lookups build a row's make bytes with the same helper, and a break is derived from its
 * make instead of being stored, so the two directions agree on the bytes. No state is kept between
 * calls.
 */
#include "host/key_names.h"

#include <array>

namespace host {
namespace {

struct NamedKey {
    std::string_view name;
    std::uint8_t prefix;  // 0 or 0xE0
    std::uint8_t code;
};

constexpr std::uint8_t kExtended = 0xE0;

// Set-1 make codes of the keys a script may name. The letters come in keyboard-row order.
constexpr std::array kNamedKeys = {
    NamedKey{"Esc", 0, 0x01},
    NamedKey{"1", 0, 0x02},
    NamedKey{"2", 0, 0x03},
    NamedKey{"3", 0, 0x04},
    NamedKey{"4", 0, 0x05},
    NamedKey{"5", 0, 0x06},
    NamedKey{"Q", 0, 0x10},
    NamedKey{"W", 0, 0x11},
    NamedKey{"E", 0, 0x12},
    NamedKey{"R", 0, 0x13},
    NamedKey{"T", 0, 0x14},
    NamedKey{"Y", 0, 0x15},
    NamedKey{"U", 0, 0x16},
    NamedKey{"I", 0, 0x17},
    NamedKey{"O", 0, 0x18},
    NamedKey{"P", 0, 0x19},
    NamedKey{"A", 0, 0x1E},
    NamedKey{"S", 0, 0x1F},
    NamedKey{"D", 0, 0x20},
    NamedKey{"F", 0, 0x21},
    NamedKey{"G", 0, 0x22},
    NamedKey{"H", 0, 0x23},
    NamedKey{"J", 0, 0x24},
    NamedKey{"K", 0, 0x25},
    NamedKey{"L", 0, 0x26},
    NamedKey{"Z", 0, 0x2C},
    NamedKey{"X", 0, 0x2D},
    NamedKey{"C", 0, 0x2E},
    NamedKey{"V", 0, 0x2F},
    NamedKey{"B", 0, 0x30},
    NamedKey{"N", 0, 0x31},
    NamedKey{"M", 0, 0x32},
    NamedKey{"Space", 0, 0x39},
    NamedKey{"LShift", 0, 0x2A},
    NamedKey{"RShift", 0, 0x36},
    NamedKey{"LCtrl", 0, 0x1D},
    NamedKey{"Enter", 0, 0x1C},
    NamedKey{"KP8", 0, 0x48},
    NamedKey{"KP2", 0, 0x50},
    NamedKey{"KP4", 0, 0x4B},
    NamedKey{"KP6", 0, 0x4D},
    NamedKey{"Up", kExtended, 0x48},
    NamedKey{"Down", kExtended, 0x50},
    NamedKey{"Left", kExtended, 0x4B},
    NamedKey{"Right", kExtended, 0x4D},
};

// Prefix 0 means no prefix byte: KP8 gives 0x48 alone, Up gives 0xE0 0x48.
ScanBytes make_of(const NamedKey& key) {
    if (key.prefix != 0) return {key.prefix, key.code};
    return {key.code};
}

}  // namespace

// Names match exactly, case included, so "w" finds nothing.
std::optional<ScanBytes> make_bytes_for_key(std::string_view name) {
    for (const NamedKey& key : kNamedKeys) {
        if (key.name == name) return make_of(key);
    }
    return std::nullopt;
}

// Only the last byte takes bit 7: 0xE0 0x48 becomes 0xE0 0xC8. An empty make stays empty, as
// back() needs an element.
ScanBytes break_bytes_for(const ScanBytes& make) {
    ScanBytes result = make;
    if (!result.empty()) result.back() |= 0x80;
    return result;
}

std::optional<std::string_view> key_name_for(const ScanBytes& bytes, bool down) {
    for (const NamedKey& key : kNamedKeys) {
        const ScanBytes make = make_of(key);
        // The whole sequence must match: 0x91 is W only when down is false, and a grey key wrapped
        // in fake shifts has no name.
        if ((down ? make : break_bytes_for(make)) == bytes) return key.name;
    }
    return std::nullopt;
}

}  // namespace host
