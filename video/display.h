// Unchained 256-colour mode on top of BIOS mode 13h: four planes, rows of 84 bytes (336 pixels),
// a status area, two display pages and a tile cache in video memory, the split screen that pins
// the status bar under the playfield, and page flipping by display start and pixel panning.
#pragma once

#include <cstdint>

#include "video/hardware.h"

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

extern hw::FarVideoPointer vram;
extern std::uint16_t screen_stride;
extern std::uint16_t show_page;
extern std::uint16_t draw_page;
extern std::uint16_t tile_cache_base;
extern std::uint16_t status_area;
extern std::uint16_t display_start;
extern std::uint16_t start_high_cmd;
extern std::uint16_t start_low_cmd;

void set_video_mode(std::uint8_t mode);
void unchain_vga();
void init_video_layout();
void enable_split_screen();
void flip_pages(std::int16_t pan_x, std::int16_t pan_y);
void write_display_start(std::int16_t pan_x);
void wait_retrace_end();
void wait_retrace_start();

}  // namespace vosk
