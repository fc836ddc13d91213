// The 256 tiles of 16 x 16 palette indices; 255 is transparent. Built from data/tiles/ at build
// time.
#pragma once

#include <array>
#include <cstdint>

namespace vosk {

constexpr int TILE_SIZE = 16;
// A map pixel coordinate shifted right by this is its tile.
constexpr int TILE_SHIFT = 4;
static_assert(1 << TILE_SHIFT == TILE_SIZE);
constexpr int TILE_BYTES = TILE_SIZE * TILE_SIZE;
constexpr std::uint8_t TRANSPARENT = 255;

extern const std::array<std::uint8_t, 256 * TILE_BYTES> tile_sheet;

}  // namespace vosk
