// Unchained 256-colour mode on top of BIOS mode 13h: four planes, rows of 84 bytes (336 pixels),
// a status area, two display pages and a tile cache in video memory, the split screen that pins
// the status bar under the playfield, and page flipping by display start and pixel panning.
#pragma once

#include <cstdint>

#include "video/hardware.h"
#include "video/state.h"

namespace vosk {

// Video-memory map, byte offsets (the same in every plane).
constexpr std::uint16_t STATUS_AREA_OFFSET = 0;
constexpr std::uint16_t PAGE_A_OFFSET = 1008;
constexpr std::uint16_t PAGE_B_OFFSET = 18480;
constexpr std::uint16_t TILE_CACHE_OFFSET = 35952;
constexpr std::uint16_t PAGE_ROWS = 208;
constexpr std::uint16_t STATUS_ROWS = 12;
constexpr std::uint16_t SCREEN_STRIDE = 84;
constexpr std::uint16_t PAGE_BYTES = PAGE_ROWS * SCREEN_STRIDE;  // 17472

void set_video_mode(std::uint8_t mode);
void unchain_vga();
void init_video_layout();
void enable_split_screen();
void flip_pages(std::int16_t pan_x, std::int16_t pan_y);
void write_display_start(std::int16_t pan_x);
void wait_retrace_end();
void wait_retrace_start();

}  // namespace vosk
