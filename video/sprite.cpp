#include "video/sprite.h"

#include "data/tile_sheet.h"
#include "video/display.h"
#include "video/vga_ports.h"

namespace vosk {

namespace {
constexpr int PLANES = 4;
}

// Sheet columns k, k + 4, k + 8 and k + 12 land in the same plane at four consecutive bytes, so
// the tile is drawn plane by plane and the Map Mask changes only four times.
void draw_sprite(std::int16_t x, std::int16_t y, std::uint8_t tile) {
    const std::uint8_t* pixels = &tile_sheet[tile * TILE_BYTES];
    const auto row_base = static_cast<std::uint16_t>(draw_page + y * screen_stride);
    for (int k = 0; k < PLANES; ++k) {
        const auto column = static_cast<std::int16_t>(x + k);
        vga::write_register(vga::SEQUENCER_INDEX, vga::SEQ_MAP_MASK,
                            static_cast<std::uint8_t>(1 << (column & 3)));
        auto address = static_cast<std::uint16_t>(row_base + (column >> 2));
        for (int r = 0; r < TILE_SIZE; ++r) {
            for (int q = 0; q < TILE_SIZE / PLANES; ++q) {
                const std::uint8_t p = pixels[r * TILE_SIZE + k + PLANES * q];
                if (p != TRANSPARENT) vram[static_cast<std::uint16_t>(address + q)] = p;
            }
            address = static_cast<std::uint16_t>(address + screen_stride);
        }
    }
}

}  // namespace vosk
