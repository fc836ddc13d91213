// The game's palette: the VGA BIOS colours for entries 0..247 (times 4) and eight of its own.
#pragma once

#include <array>
#include <cstdint>

namespace vosk {

extern const std::array<std::uint8_t, 768> default_palette;

}  // namespace vosk
