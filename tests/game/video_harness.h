// A machine in the game's planar video mode, with direct looks at the four planes and ways to
// fill them that go around the code under test.
#pragma once

#include <gtest/gtest.h>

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
constexpr int PAGE_WIDTH = 336;
constexpr int PAGE_HEIGHT = 208;
constexpr std::uint16_t SEQUENCER_INDEX = 0x3C4;
constexpr std::uint8_t MAP_MASK = 0x02;
constexpr std::uint8_t BIT_MASK = 0x08;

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
        fill(area, rows * vosk::SCREEN_STRIDE, [&](int plane, std::uint16_t offset) {
            const int index = offset - area;
            return colour(index % vosk::SCREEN_STRIDE * 4 + plane, index / vosk::SCREEN_STRIDE);
        });
    }

    std::uint8_t pixel(std::uint16_t page, int x, int y) {
        const auto offset = static_cast<std::uint16_t>(page + y * vosk::SCREEN_STRIDE + (x >> 2));
        return pc.vga().plane_byte(x & 3, offset);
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
        const std::uint8_t* rgb = frame.pixel(x, y);
        return ((rgb[0] >> 2) << 2) | (rgb[1] >> 2);
    }

    platform::Pc pc;
};

}  // namespace video_test

namespace video_test {

inline bool tile_matches(std::uint8_t tile, bool (*pixel_test)(std::uint8_t), bool every) {
    for (int i = 0; i < vosk::TILE_BYTES; ++i) {
        if (pixel_test(vosk::tile_sheet[tile * vosk::TILE_BYTES + i]) != every) return !every;
    }
    return every;
}

// The first sheet entry whose pixels pass the test: every one of them, or at least one.
inline int find_tile(bool (*pixel_test)(std::uint8_t), bool every) {
    for (int t = 0; t < 256; ++t) {
        if (tile_matches(static_cast<std::uint8_t>(t), pixel_test, every)) return t;
    }
    return -1;
}

inline bool is_opaque(std::uint8_t p) {
    return p != vosk::TRANSPARENT;
}
inline bool is_transparent(std::uint8_t p) {
    return p == vosk::TRANSPARENT;
}

// A tile with no transparent pixel, and one with both kinds (a sprite over a background).
inline int find_opaque_tile() {
    return find_tile(is_opaque, true);
}
inline int find_sprite_tile() {
    for (int t = 0; t < 256; ++t) {
        const auto tile = static_cast<std::uint8_t>(t);
        if (tile_matches(tile, is_opaque, false) && tile_matches(tile, is_transparent, false)) {
            return t;
        }
    }
    return -1;
}

inline std::uint8_t sheet_pixel(int tile, int column, int row) {
    return vosk::tile_sheet[tile * vosk::TILE_BYTES + row * vosk::TILE_SIZE + column];
}

}  // namespace video_test
