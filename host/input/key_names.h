// The key names of a key script and the set-1 bytes they stand for.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace host {

using ScanBytes = std::vector<std::uint8_t>;

// The make bytes of a named key (`Esc`, `W`, `Up`, `KP8`, ...); nullopt for an unknown name.
// Names are case-sensitive, as written in the key-script format.
std::optional<ScanBytes> make_bytes_for_key(std::string_view name);

// A key's break: its make with bit 7 set on the last byte; an 0xE0 prefix is sent again as is.
ScanBytes break_bytes_for(const ScanBytes& make);

// The name whose make (down) or break (up) is exactly `bytes`, if there is one; the recorder uses
// it to write readable scripts.
std::optional<std::string_view> key_name_for(const ScanBytes& bytes, bool down);

}  // namespace host
