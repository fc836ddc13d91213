// web-favicon OUT.svg: the page's icon, Mr. Vosk himself (the standing tile facing east) drawn
// from the game's own tile sheet and palette, one square per pixel.
#include <cstdio>
#include <fstream>
#include <iostream>

#include "data/palette.h"
#include "data/tile_sheet.h"

namespace {

constexpr int kStandingEast = 39;

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: web-favicon OUT.svg\n";
        return 2;
    }
    std::ofstream out(argv[1], std::ios::trunc);
    out << "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 16 16' "
           "shape-rendering='crispEdges'>";
    // Tiles lie one after another, each row by row with one palette index per pixel.
    const std::uint8_t* tile = &vosk::tile_sheet[kStandingEast * vosk::TILE_BYTES];
    for (int y = 0; y < vosk::TILE_SIZE; ++y) {
        for (int x = 0; x < vosk::TILE_SIZE; ++x) {
            const std::uint8_t index = tile[y * vosk::TILE_SIZE + x];
            // No square is drawn here, so the page's background shows through.
            if (index == vosk::TRANSPARENT) continue;
            const std::uint8_t* dac = &vosk::default_palette[index * 3];
            char colour[8];
            // Widens 6-bit colour to 8 bits by repeating the top two bits at the bottom, so full
            // stays full: 63 gives 252 | 3 = 255, and 32 gives 128 | 2 = 130. Six digits and the
            // terminator fit in the buffer.
            std::snprintf(colour, sizeof colour, "%02x%02x%02x", (dac[0] << 2) | (dac[0] >> 4),
                          (dac[1] << 2) | (dac[1] >> 4), (dac[2] << 2) | (dac[2] >> 4));
            out << "<rect x='" << x << "' y='" << y << "' width='1' height='1' fill='#" << colour
                << "'/>";
        }
    }
    out << "</svg>\n";
    // Closed before the test so that an error in flushing the last bytes is reported too.
    out.close();
    if (!out) {
        std::cerr << "web-favicon: cannot write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
