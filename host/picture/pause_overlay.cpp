#include "host/picture/pause_overlay.h"

#include <array>
#include <string_view>

namespace host {
namespace {

// A 5 x 7 capital for each letter the overlay writes, one row a string.
struct Glyph {
    char letter;
    std::array<std::string_view, 7> rows;
};

constexpr std::array kGlyphs = {
    Glyph{'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    Glyph{'D', {"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."}},
    Glyph{'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    Glyph{'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
    Glyph{'N', {"#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"}},
    Glyph{'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    Glyph{'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
    Glyph{'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
    Glyph{'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
    Glyph{'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    Glyph{'U', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    Glyph{'Y', {"#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."}},
};

constexpr int kGlyphWidth = 5, kGlyphHeight = 7, kGap = 1;

const Glyph* glyph_for(char letter) {
    for (const Glyph& glyph : kGlyphs) {
        if (glyph.letter == letter) return &glyph;
    }
    return nullptr;  // a space
}

void plot(platform::Frame& frame, int x, int y, std::uint8_t level) {
    if (x < 0 || y < 0 || x >= platform::Frame::kWidth || y >= platform::Frame::kHeight) return;
    frame.pixels[y * platform::Frame::kWidth + x] = platform::Frame::pack(level, level, level);
}

// Text centred on row `top`, each glyph pixel a `scale` x `scale` block, with a dark shadow one
// block down and right so it reads on any picture.
void write_centred(platform::Frame& frame, std::string_view text, int top, int scale) {
    const int advance = (kGlyphWidth + kGap) * scale;
    const int width = static_cast<int>(text.size()) * advance - kGap * scale;
    const int left = (platform::Frame::kWidth - width) / 2;
    for (const auto& [offset, level] : {std::pair{scale, 0}, std::pair{0, 255}}) {
        for (std::size_t i = 0; i < text.size(); ++i) {
            const Glyph* glyph = glyph_for(text[i]);
            if (glyph == nullptr) continue;
            for (int row = 0; row < kGlyphHeight; ++row) {
                for (int column = 0; column < kGlyphWidth; ++column) {
                    if (glyph->rows[row][column] != '#') continue;
                    const int x0 = left + static_cast<int>(i) * advance + column * scale + offset;
                    const int y0 = top + row * scale + offset;
                    for (int dy = 0; dy < scale; ++dy) {
                        for (int dx = 0; dx < scale; ++dx) {
                            plot(frame, x0 + dx, y0 + dy, static_cast<std::uint8_t>(level));
                        }
                    }
                }
            }
        }
    }
}

}  // namespace

platform::Frame paused_picture(const platform::Frame& frame) {
    platform::Frame picture = frame;
    for (std::uint32_t& pixel : picture.pixels) {
        // Two fifths of each component; the words are 0xFFRRGGBB.
        const auto dim = [pixel](int shift) {
            return static_cast<std::uint8_t>(((pixel >> shift) & 0xFF) * 2 / 5);
        };
        pixel = platform::Frame::pack(dim(16), dim(8), dim(0));
    }
    write_centred(picture, "PAUSED", 70, 4);
    write_centred(picture, "PRESS PAUSE TO PLAY ON", 118, 1);
    return picture;
}

}  // namespace host
