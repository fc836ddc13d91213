// The frontend's keys (libretro's retro_key codes, as RetroArch reports them for a US layout) as
// the physical keys of the shared key table (host/input/physical_keys.h), by USB HID usage.
#pragma once

#include <optional>
#include <span>

#include "host/input/physical_keys.h"

namespace host::libretro {

struct RetroKey {
    unsigned retro_key;  // a RETROK_ code
    KeyUsage usage;
};

std::span<const RetroKey> retro_keys();
// nullopt for a key the PC keyboard lacks (or the frontend's RETROK_UNKNOWN).
std::optional<KeyUsage> usage_of_retro_key(unsigned retro_key);
std::optional<unsigned> retro_key_of_usage(KeyUsage usage);

}  // namespace host::libretro
