// A machine in the game's planar video mode, with direct looks at the four planes and ways to
// fill them that go around the code under test.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "data/tile_sheet.h"
#include "platform/pc.h"
#include "video/display.h"
#include "video/hardware.h"

namespace video_test {

constexpr int PLANES = 4;

// The video-memory map as the layout is documented, written out here so that expectations do not
// lean on the code's own constants: rows of 84 bytes (336 pixels, four to a byte), the status
// area's 12 rows at offset 0, then two pages of 208 rows and the tile cache, 20 tiles to a band.
constexpr int ROW_BYTES = 84;
constexpr int PAGE_HEIGHT = 208;
constexpr int PAGE_SIZE = 17472;  // 208 * 84
constexpr std::uint16_t STATUS_AREA = 0;
constexpr int STATUS_AREA_ROWS = 12;
constexpr std::uint16_t PAGE_A = 1008;       // 12 * 84
constexpr std::uint16_t PAGE_B = 18480;      // 1008 + 17472
constexpr std::uint16_t TILE_CACHE = 35952;  // 18480 + 17472
constexpr int CACHE_BAND_TILES = 20;
constexpr std::uint16_t SEQUENCER_INDEX = 0x3C4;
constexpr std::uint8_t MAP_MASK = 0x02;

using PlaneImage = std::array<std::array<std::uint8_t, 65536>, PLANES>;
// The value a fill puts into one plane byte.
using PlaneFill = std::function<std::uint8_t(int plane, std::uint16_t offset)>;

class VideoMachine : public ::testing::Test {
  protected:
    VideoMachine() {
        vosk::hw::bind_machine(pc);
        vosk::set_video_mode(0x13);
        vosk::unchain_vga();
    }

    void select_planes(std::uint8_t mask) {
        pc.out(SEQUENCER_INDEX, MAP_MASK);
        pc.out(SEQUENCER_INDEX + 1, mask);
    }

    // Writes count bytes from offset on through the CPU path, plane by plane; Map Mask is left
    // at 0xFF.
    void fill(std::uint16_t offset, int count, const PlaneFill& value) {
        for (int plane = 0; plane < PLANES; ++plane) {
            select_planes(static_cast<std::uint8_t>(1 << plane));
            for (int i = 0; i < count; ++i) {
                const auto at = static_cast<std::uint16_t>(offset + i);
                pc.vram_write(at, value(plane, at));
            }
        }
        select_planes(0xFF);
    }
    void fill_all(const PlaneFill& value) { fill(0, 65536, value); }

    // Every pixel of the rows from `area` on gets colour(x, y).
    void paint(std::uint16_t area, const std::function<std::uint8_t(int x, int y)>& colour,
               int rows = PAGE_HEIGHT) {
        fill(area, rows * ROW_BYTES, [&](int plane, std::uint16_t offset) {
            const int index = offset - area;
            return colour(index % ROW_BYTES * 4 + plane, index / ROW_BYTES);
        });
    }

    std::unique_ptr<PlaneImage> snapshot() {
        auto image = std::make_unique<PlaneImage>();
        for (int plane = 0; plane < PLANES; ++plane) {
            for (int offset = 0; offset < 65536; ++offset) {
                (*image)[plane][offset] =
                    pc.vga().plane_byte(plane, static_cast<std::uint16_t>(offset));
            }
        }
        return image;
    }

    // A DAC in which every colour tells its index: red = index / 4, green = index % 4.
    void load_index_ramp() {
        pc.out(0x3C8, 0);
        for (int i = 0; i < 256; ++i) {
            pc.out(0x3C9, static_cast<std::uint8_t>(i >> 2));
            pc.out(0x3C9, static_cast<std::uint8_t>(i & 3));
            pc.out(0x3C9, 0);
        }
    }
    static int ramp_index(const platform::Frame& frame, int x, int y) {
        const platform::Frame::Rgb rgb = frame.rgb(x, y);
        return ((rgb[0] >> 2) << 2) | (rgb[1] >> 2);
    }

    platform::Pc pc;
};

using PixelTest = bool (*)(std::uint8_t);

inline bool is_opaque(std::uint8_t p) {
    return p != vosk::TRANSPARENT;
}
inline bool is_transparent(std::uint8_t p) {
    return p == vosk::TRANSPARENT;
}

inline const std::uint8_t* tile_pixels(int tile) {
    return &vosk::tile_sheet[tile * vosk::TILE_BYTES];
}
inline bool every_pixel(int tile, PixelTest test) {
    return std::all_of(tile_pixels(tile), tile_pixels(tile) + vosk::TILE_BYTES, test);
}
inline bool some_pixel(int tile, PixelTest test) {
    return std::any_of(tile_pixels(tile), tile_pixels(tile) + vosk::TILE_BYTES, test);
}

// The first sheet entry that passes, or -1.
inline int find_tile(const std::function<bool(int tile)>& wanted) {
    for (int t = 0; t < 256; ++t) {
        if (wanted(t)) return t;
    }
    return -1;
}
// A tile with no transparent pixel, and one with both kinds (a sprite over a background).
inline int find_opaque_tile() {
    return find_tile([](int t) { return every_pixel(t, is_opaque); });
}
inline int find_sprite_tile() {
    return find_tile(
        [](int t) { return some_pixel(t, is_opaque) && some_pixel(t, is_transparent); });
}

inline std::uint8_t sheet_pixel(int tile, int column, int row) {
    return vosk::tile_sheet[tile * vosk::TILE_BYTES + row * vosk::TILE_SIZE + column];
}

}  // namespace video_test
