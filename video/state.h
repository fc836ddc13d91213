// Every variable of the video engine, once: the video-memory layout, the display start words of
// the last page flip and the working palette (how the list works: base/state_list.h).
#pragma once

#include <array>
#include <cstdint>

#include "base/state_list.h"
#include "video/hardware.h"

namespace vosk {

// Red, green and blue of 256 entries on a 0..255 scale.
constexpr int PALETTE_BYTES = 768;
using PaletteTable = std::array<std::uint8_t, PALETTE_BYTES>;

}  // namespace vosk

// clang-format off
#define VOSK_VIDEO_STATE(VALUE, POINTER)                                                         \
    VALUE(vram,            hw::FarVideoPointer, {})                                              \
    VALUE(screen_stride,   std::uint16_t,       0)                                               \
    VALUE(show_page,       std::uint16_t,       0)                                               \
    VALUE(draw_page,       std::uint16_t,       0)                                               \
    VALUE(tile_cache_base, std::uint16_t,       0)                                               \
    VALUE(status_area,     std::uint16_t,       0)                                               \
    VALUE(display_start,   std::uint16_t,       0)                                               \
    VALUE(start_high_cmd,  std::uint16_t,       0)                                               \
    VALUE(start_low_cmd,   std::uint16_t,       0)                                               \
    VALUE(working_palette, PaletteTable,        {})
// clang-format on

namespace vosk {

VOSK_VIDEO_STATE(VOSK_DECLARE_VALUE, VOSK_DECLARE_POINTER)

}  // namespace vosk
