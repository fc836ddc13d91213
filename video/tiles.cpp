#include "video/tiles.h"

#include "data/tile_sheet.h"
#include "shell/state.h"
#include "video/display.h"
#include "video/sprite.h"
#include "video/vga_ports.h"
#include "world/state.h"

namespace vosk {

namespace {

constexpr int TILE_ROW_BYTES = TILE_SIZE / 4;  // four pixels per byte

// Map code c draws sheet tile c - 1; code 0 draws nothing.
std::uint8_t map_code_at(int map_col, int map_row) {
    return level_map[map_row * MAP_SIZE + map_col];
}

std::int16_t tile_pixel(int index) {
    return static_cast<std::int16_t>(index * TILE_SIZE);
}

}  // namespace

// Drawing onto the cleared cache leaves the transparent pixels at colour 0, so a cached tile is
// the sheet tile as draw_sprite would show it on a black page.
void upload_tile_cache() {
    const std::uint16_t page = draw_page;
    draw_page = tile_cache_base;
    for (int t = 0; t < 256; ++t) {
        draw_sprite(tile_pixel(t % TILE_CACHE_SLOTS_PER_BAND),
                    tile_pixel(t / TILE_CACHE_SLOTS_PER_BAND), static_cast<std::uint8_t>(t));
    }
    draw_page = page;
}

// Sixteen rows of four latched bytes: 64 reads and writes move the tile's 256 pixels.
void copy_cached_tile(std::int16_t x, std::int16_t y, std::uint8_t tile) {
    const auto source = static_cast<std::uint16_t>(
        tile_cache_base + (tile / TILE_CACHE_SLOTS_PER_BAND) * (TILE_SIZE * screen_stride) +
        (tile % TILE_CACHE_SLOTS_PER_BAND) * TILE_ROW_BYTES);
    const auto destination = static_cast<std::uint16_t>(draw_page + y * screen_stride + (x >> 2));
    vga::write_register_word(vga::SEQUENCER_INDEX, vga::SEQ_MAP_MASK, vga::ALL_PLANES);
    vga::write_register_word(vga::GRAPHICS_INDEX, vga::GC_BIT_MASK, vga::BITS_FROM_LATCHES);
    for (int r = 0; r < TILE_SIZE; ++r) {
        const auto row = static_cast<std::uint16_t>(r * screen_stride);
        vga::copy_latched(static_cast<std::uint16_t>(destination + row),
                          static_cast<std::uint16_t>(source + row), TILE_ROW_BYTES, +1);
    }
    vga::write_register_word(vga::GRAPHICS_INDEX, vga::GC_BIT_MASK, vga::BITS_FROM_CPU);
}

// From the sheet, column by column; only used on a page that is all colour 0.
void redraw_playfield() {
    for (int i = 0; i < PAGE_TILE_COLUMNS; ++i) {
        for (int j = 0; j < PAGE_TILE_ROWS; ++j) {
            const std::uint8_t code = map_code_at(camera_tile_x + i, camera_tile_y + j);
            if (code != TILE_NONE) {
                draw_sprite(tile_pixel(i), tile_pixel(j), static_cast<std::uint8_t>(code - 1));
            }
        }
    }
}

void draw_tile_column(std::int16_t map_col, std::int16_t x, std::int16_t y0) {
    for (int j = 0; j < PAGE_TILE_ROWS; ++j) {
        const std::uint8_t code = map_code_at(map_col, camera_tile_y + j);
        if (code != TILE_NONE) {
            copy_cached_tile(x, static_cast<std::int16_t>(y0 + tile_pixel(j)),
                             static_cast<std::uint8_t>(code - 1));
        }
    }
}

void draw_tile_row(std::int16_t map_row, std::int16_t x0, std::int16_t y) {
    for (int i = 0; i < PAGE_TILE_COLUMNS; ++i) {
        const std::uint8_t code = map_code_at(camera_tile_x + i, map_row);
        if (code != TILE_NONE) {
            copy_cached_tile(static_cast<std::int16_t>(x0 + tile_pixel(i)), y,
                             static_cast<std::uint8_t>(code - 1));
        }
    }
}

}  // namespace vosk
