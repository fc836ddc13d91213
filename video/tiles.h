// The tile cache in video memory and the map drawing operations built on it.
#pragma once

#include <cstdint>

namespace vosk {

constexpr int TILE_CACHE_SLOTS_PER_BAND = 20;
// A page holds 21 x 13 whole tiles (336 x 208 pixels).
constexpr int PAGE_TILE_COLUMNS = 21;
constexpr int PAGE_TILE_ROWS = 13;

void upload_tile_cache();
void copy_cached_tile(std::int16_t x, std::int16_t y, std::uint8_t tile);
void redraw_playfield();
void draw_tile_column(std::int16_t map_col, std::int16_t x, std::int16_t y0);
void draw_tile_row(std::int16_t map_row, std::int16_t x0, std::int16_t y);

}  // namespace vosk
