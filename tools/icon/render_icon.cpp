// vosk-icon: the program's desktop icon, drawn from the built-in tile sheet while the game builds.
//
//   vosk-icon OUT.png SIZE [maskable]    SIZE a multiple of 16 from 16 to 512
//
// The icon is Mr. Vosk facing east on a floor tile, the way he stands in a maze, enlarged with
// sharp pixels by a whole factor. The four corner pixels of the tile are left transparent so the
// square reads as a tile, not as a hole in the panel. The maskable icon (for a launcher that cuts
// icons to its own shape) is the tile in the middle of a black square, small enough that the
// circle such a launcher keeps at the least (80 % of the side across) holds all of it.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "data/palette.h"
#include "data/tile_sheet.h"
#include "host/output/png_io.h"

namespace {

constexpr int kFloorTile = 121;
constexpr int kPlayerFacingEast = 39;

std::uint8_t tile_pixel(int tile, int x, int y) {
    return vosk::tile_sheet[tile * vosk::TILE_BYTES + y * vosk::TILE_SIZE + x];
}

bool is_corner(int x, int y) {
    constexpr int last = vosk::TILE_SIZE - 1;
    return (x == 0 || x == last) && (y == 0 || y == last);
}

// The 16 x 16 icon as RGBA.
std::vector<std::uint8_t> icon_pixels() {
    std::vector<std::uint8_t> rgba(vosk::TILE_SIZE * vosk::TILE_SIZE * 4, 0);
    for (int y = 0; y < vosk::TILE_SIZE; ++y) {
        for (int x = 0; x < vosk::TILE_SIZE; ++x) {
            if (is_corner(x, y)) continue;
            std::uint8_t index = tile_pixel(kPlayerFacingEast, x, y);
            if (index == vosk::TRANSPARENT) index = tile_pixel(kFloorTile, x, y);
            std::uint8_t* out = &rgba[(y * vosk::TILE_SIZE + x) * 4];
            for (int c = 0; c < 3; ++c) out[c] = vosk::default_palette[index * 3 + c];
            out[3] = 255;
        }
    }
    return rgba;
}

std::vector<std::uint8_t> enlarged(const std::vector<std::uint8_t>& small, int factor) {
    const int size = vosk::TILE_SIZE * factor;
    std::vector<std::uint8_t> big(static_cast<std::size_t>(size) * size * 4);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const std::uint8_t* from = &small[((y / factor) * vosk::TILE_SIZE + x / factor) * 4];
            std::copy(from, from + 4, &big[(static_cast<std::size_t>(y) * size + x) * 4]);
        }
    }
    return big;
}

constexpr double kMaskableSafeShare = 0.8;  // of the side: the diameter of the circle kept

std::vector<std::uint8_t> maskable(int size) {
    const int factor = static_cast<int>(kMaskableSafeShare * size / std::sqrt(2.0) / 16);
    const int tile = vosk::TILE_SIZE * factor;
    const int offset = (size - tile) / 2;
    const std::vector<std::uint8_t> icon = enlarged(icon_pixels(), factor);
    std::vector<std::uint8_t> square(static_cast<std::size_t>(size) * size * 4, 0);
    for (std::size_t i = 3; i < square.size(); i += 4) square[i] = 255;
    for (int y = 0; y < tile; ++y) {
        for (int x = 0; x < tile; ++x) {
            const std::uint8_t* from = &icon[(static_cast<std::size_t>(y) * tile + x) * 4];
            if (from[3] == 0) continue;
            const std::size_t at = (static_cast<std::size_t>(y + offset) * size + x + offset) * 4;
            std::copy(from, from + 4, &square[at]);
        }
    }
    return square;
}

}  // namespace

int main(int argc, char** argv) {
    const bool is_maskable = argc == 4 && std::string_view(argv[3]) == "maskable";
    const int size = argc == 3 || is_maskable ? std::atoi(argv[2]) : 0;
    if (size < 16 || size > 512 || size % 16 != 0) {
        std::cerr << "usage: vosk-icon OUT.png SIZE [maskable] (SIZE 16, 32, ... 512)\n";
        return 2;
    }
    try {
        host::write_png_rgba(argv[1], size, size,
                             is_maskable ? maskable(size) : enlarged(icon_pixels(), size / 16));
    } catch (const host::PngError& error) {
        std::cerr << "vosk-icon: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
