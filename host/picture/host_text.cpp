/*
 * Draws text from a built-in dot font straight into a frame's pixels, and dims or fills rectangles
 * there. Text goes character by character through a font lookup, and each set dot becomes one
 * clipped square; centring only works out the left edge first. Nothing is kept between calls, and
 * later drawing covers earlier, so a background has to be dimmed or filled before the text on it
 * is written.
 */
#include "host/picture/host_text.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace host {
namespace {

// Rows run from top to bottom, and '#' marks a set dot. Each row needs five characters, because
// write_text reads columns 0 to 4 without checking the length.
struct Glyph {
    char letter;
    std::array<std::string_view, 7> rows;
};

// Searched from the front, so order matters only if a letter appears twice, when the first wins.
// Letters must be stored as capitals: the lookup capitalises what it is given, so a lower-case
// entry would not be found.
constexpr std::array kGlyphs = {
    Glyph{'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    Glyph{'B', {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},
    Glyph{'C', {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."}},
    Glyph{'D', {"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."}},
    Glyph{'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    Glyph{'F', {"#####", "#....", "#....", "####.", "#....", "#....", "#...."}},
    Glyph{'G', {".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".####"}},
    Glyph{'H', {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    Glyph{'I', {".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    Glyph{'J', {"..###", "...#.", "...#.", "...#.", "...#.", "#..#.", ".##.."}},
    Glyph{'K', {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}},
    Glyph{'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
    Glyph{'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
    Glyph{'N', {"#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"}},
    Glyph{'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    Glyph{'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
    Glyph{'Q', {".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"}},
    Glyph{'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
    Glyph{'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
    Glyph{'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    Glyph{'U', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    Glyph{'V', {"#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
    Glyph{'W', {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "#.#.#", ".#.#."}},
    Glyph{'X', {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"}},
    Glyph{'Y', {"#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."}},
    Glyph{'Z', {"#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"}},
    Glyph{'0', {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}},
    Glyph{'1', {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    Glyph{'2', {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},
    Glyph{'3', {"#####", "...#.", "..#..", "...#.", "....#", "#...#", ".###."}},
    Glyph{'4', {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}},
    Glyph{'5', {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."}},
    Glyph{'6', {"..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."}},
    Glyph{'7', {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."}},
    Glyph{'8', {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."}},
    Glyph{'9', {".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."}},
    Glyph{':', {".....", "..#..", "..#..", ".....", "..#..", "..#..", "....."}},
    Glyph{'.', {".....", ".....", ".....", ".....", ".....", ".##..", ".##.."}},
    Glyph{'/', {".....", "....#", "...#.", "..#..", ".#...", "#....", "....."}},
    Glyph{'-', {".....", ".....", ".....", "#####", ".....", ".....", "....."}},
    Glyph{'<', {"...#.", "..#..", ".#...", "#....", ".#...", "..#..", "...#."}},
    Glyph{'>', {".#...", "..#..", "...#.", "....#", "...#.", "..#..", ".#..."}},
    Glyph{'!', {"..#..", "..#..", "..#..", "..#..", "..#..", ".....", "..#.."}},
    Glyph{'\'', {"..#..", "..#..", ".#...", ".....", ".....", ".....", "....."}},
    Glyph{',', {".....", ".....", ".....", ".....", ".##..", "..#..", ".#..."}},
    // The arrows where the PC's own character set has them: up, down, right, left.
    Glyph{'\x18', {"..#..", ".###.", "#.#.#", "..#..", "..#..", "..#..", "..#.."}},
    Glyph{'\x19', {"..#..", "..#..", "..#..", "..#..", "#.#.#", ".###.", "..#.."}},
    Glyph{'\x1A', {".....", "..#..", "...#.", "#####", "...#.", "..#..", "....."}},
    Glyph{'\x1B', {".....", "..#..", ".#...", "#####", ".#...", "..#..", "....."}},
};

constexpr int kGlyphWidth = 5, kGlyphHeight = 7, kGap = 1;

// The cast to unsigned char comes first because toupper is undefined for negative values, which a
// signed char above 0x7F would give. The result points into the constant table, so it stays valid;
// nullptr means the font has no such character.
const Glyph* glyph_for(char letter) {
    const char capital = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    for (const Glyph& glyph : kGlyphs) {
        if (glyph.letter == capital) return &glyph;
    }
    return nullptr;
}

// Clips to the frame before writing, so callers may pass positions partly or wholly outside it. At
// x0 = 319 with scale 2 only column 319 is drawn; a block fully outside leaves the loops empty.
void plot_block(platform::Frame& frame, int x0, int y0, int scale, std::uint32_t pixel) {
    const int x_end = std::min(x0 + scale, platform::Frame::kWidth);
    const int y_end = std::min(y0 + scale, platform::Frame::kHeight);
    for (int y = std::max(y0, 0); y < y_end; ++y) {
        for (int x = std::max(x0, 0); x < x_end; ++x) {
            frame.pixels[y * platform::Frame::kWidth + x] = pixel;
        }
    }
}

}  // namespace

// Each character takes six dots, less the gap after the last: "ESC" at scale 2 is (3 * 6 - 1) * 2
// = 34 pixels. Characters without a glyph count too, but the shadow, which reaches `scale` pixels
// further, does not. Without the test for empty text the result would be negative.
int text_width(std::string_view text, int scale) {
    if (text.empty()) return 0;
    return (static_cast<int>(text.size()) * (kGlyphWidth + kGap) - kGap) * scale;
}

void write_text(platform::Frame& frame, std::string_view text, int left, int top, int scale) {
    const int advance = (kGlyphWidth + kGap) * scale;
    // The whole text is drawn twice, in black shifted by `scale` and then in white in place. With
    // the black pass finished first, no shadow can cover a white dot.
    for (const auto& [offset, level] : {std::pair{scale, 0}, std::pair{0, 255}}) {
        const auto l = static_cast<std::uint8_t>(level);
        const std::uint32_t pixel = platform::Frame::pack(l, l, l);
        for (std::size_t i = 0; i < text.size(); ++i) {
            const Glyph* glyph = glyph_for(text[i]);
            // The position comes from the index, so a skipped character still leaves its full cell
            // blank.
            if (glyph == nullptr) continue;
            for (int row = 0; row < kGlyphHeight; ++row) {
                for (int column = 0; column < kGlyphWidth; ++column) {
                    if (glyph->rows[row][column] != '#') continue;
                    // At scale 2 the third character's last column starts 2 * 12 + 4 * 2 = 32
                    // pixels right of `left`, and its shadow at 34.
                    plot_block(frame,
                               left + static_cast<int>(i) * advance + column * scale + offset,
                               top + row * scale + offset, scale, pixel);
                }
            }
        }
    }
}

// Six letters at scale 4 are 140 pixels wide, so they start at (320 - 140) / 2 = 90. Text wider
// than the picture gets a negative left edge and is clipped at both ends.
void write_centred(platform::Frame& frame, std::string_view text, int top, int scale) {
    write_text(frame, text, (platform::Frame::kWidth - text_width(text, scale)) / 2, top, scale);
}

// Works on what the frame already holds, so dimming the same area twice darkens it twice. The
// denominator must not be zero, and the numerator should lie between 0 and the denominator, or a
// component could pass 255 and wrap in the 8-bit cast.
void dim_rect(platform::Frame& frame, int left, int top, int width, int height, int numerator,
              int denominator) {
    const int x_end = std::min(left + width, platform::Frame::kWidth);
    const int y_end = std::min(top + height, platform::Frame::kHeight);
    for (int y = std::max(top, 0); y < y_end; ++y) {
        for (int x = std::max(left, 0); x < x_end; ++x) {
            std::uint32_t& pixel = frame.pixels[y * platform::Frame::kWidth + x];
            // The words are 0xFFRRGGBB.
            const auto dim = [&](int shift) {
                // Multiplying before dividing keeps the fraction from becoming zero; the result
                // rounds down, so 200 at 1/3 becomes 66.
                return static_cast<std::uint8_t>(((pixel >> shift) & 0xFF) * numerator /
                                                 denominator);
            };
            // All three components are read from the old word before the assignment replaces it.
            pixel = platform::Frame::pack(dim(16), dim(8), dim(0));
        }
    }
}

// Overwrites without blending, so `pixel` must be a complete frame word, such as Frame::pack
// returns. A width or height of zero or less draws nothing.
void fill_rect(platform::Frame& frame, int left, int top, int width, int height,
               std::uint32_t pixel) {
    // The ends are exclusive: left 310 with width 20 stops at 320 and fills ten columns.
    const int x_end = std::min(left + width, platform::Frame::kWidth);
    const int y_end = std::min(top + height, platform::Frame::kHeight);
    for (int y = std::max(top, 0); y < y_end; ++y) {
        for (int x = std::max(left, 0); x < x_end; ++x) {
            frame.pixels[y * platform::Frame::kWidth + x] = pixel;
        }
    }
}

}  // namespace host
