// The glyph map, glyph text and the status bar's item counter, checked against video memory.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "screens/glyphs.h"
#include "tests/game/screens_harness.h"
#include "world/behaviour.h"

namespace {

using namespace vosk;
using screens_test::PictureModel;

// Entries are stored one above the sheet tile so that zero can mean no glyph: '0' holds 209 and is
// drawn from sheet tile 208.
TEST(GlyphMap, HoldsSheetTilePlusOneForDigitsCapitalsSpaceAndPunctuation) {
    build_glyph_map();
    const std::pair<unsigned char, int> entries[] = {
        {'0', 209}, {'5', 214},  {'9', 218}, {'A', 225}, {'L', 236}, {'Z', 250}, {' ', 193},
        {',', 219}, {'\'', 220}, {'(', 221}, {')', 222}, {'.', 223}, {'a', 0},   {'z', 0},
        {'-', 0},   {'/', 0},    {':', 0},   {'@', 0},   {0, 0},     {0xC4, 0},
    };
    for (const auto& [character, entry] : entries) {
        EXPECT_EQ(glyph_map[character], entry) << "character " << int{character};
    }
    // Counting the whole map catches a stray entry in a slot the table above leaves out: ten
    // digits, 26 capitals and six others, the space among them.
    int with_glyph = 0;
    for (std::uint8_t entry : glyph_map) with_glyph += entry != 0 ? 1 : 0;
    EXPECT_EQ(with_glyph, 10 + 26 + 6);
}

class GlyphsOnPage : public screens_test::ScreensMachine {};

// An unknown character still uses up its cell: in "A-B" at x 41 the dash takes 53 to 64 undrawn,
// so B lands at 65.
TEST_F(GlyphsOnPage, TextAdvancesTwelvePixelsAndLeavesBlankCellsForUnknownCharacters) {
    struct Case {
        const char* text;
        std::int16_t x, y;
        std::vector<std::pair<int, std::uint8_t>> tiles;  // x, sheet tile
    };
    const Case cases[] = {
        {"LEVEL", 128, 64, {{128, 235}, {140, 228}, {152, 245}, {164, 228}, {176, 235}}},
        {"A-B", 41, 3, {{41, 224}, {65, 225}}},
        {"Mr. 0", 10, 100, {{10, 236}, {34, 222}, {58, 208}}},
        {"(9),'", 200, 150, {{200, 220}, {212, 217}, {224, 221}, {236, 218}, {248, 219}}},
    };
    build_glyph_map();
    for (const Case& c : cases) {
        fill_vram(draw_page, PAGE_BYTES, 0x33);
        PictureModel expected(PAGE_ROWS, 0x33);
        for (const auto& [x, tile] : c.tiles) {
            // A tile with only transparent pixels would match the model whether or not it was
            // drawn, so the case would prove nothing.
            ASSERT_TRUE(screens_test::tile_has_pixels(tile)) << "glyph tile " << int{tile};
            expected.draw_tile(x, c.y, tile);
        }
        const std::uint16_t page = draw_page;
        draw_glyph_text(c.text, c.x, c.y);
        EXPECT_EQ(draw_page, page);
        EXPECT_EQ(differences(draw_page, expected), "") << c.text;
    }
}

TEST_F(GlyphsOnPage, ItemCounterShowsOneIconPerItemStillToCollect) {
    // Icons left are 10 minus the count, held at zero once the count passes 10, so 11 and 200 must
    // not wrap to a large number.
    const std::pair<int, int> cases[] = {{0, 10}, {3, 7}, {9, 1}, {10, 0}, {11, 0}, {200, 0}};
    ASSERT_TRUE(screens_test::tile_has_pixels(176));
    ASSERT_TRUE(screens_test::tile_has_pixels(177));
    // The status area and the top of page A under it, which the icons' transparent rows reach.
    constexpr int rows = STATUS_ROWS + 8;
    for (const auto& [collected, icons] : cases) {
        fill_vram(0, rows * SCREEN_STRIDE, 0x5A);
        items_collected = 0;
        draw_item_counter();  // every icon first, so the second call must erase some
        items_collected = static_cast<std::uint8_t>(collected);
        const std::uint16_t page = draw_page;
        draw_item_counter();
        EXPECT_EQ(draw_page, page);
        PictureModel expected(rows, 0x5A);
        // Tile 177 goes into all ten slots first and 176 over the ones still due; with 3 collected
        // that is slots 0 to 6, x 2 to 62. A tile row is 16 pixels against a slot pitch of 10, so
        // neighbours overlap and the order matters.
        for (int slot = 0; slot < 10; ++slot) expected.draw_tile(2 + 10 * slot, 2, 177);
        for (int slot = 0; slot < icons; ++slot) expected.draw_tile(2 + 10 * slot, 2, 176);
        EXPECT_EQ(differences(0, expected), "") << collected << " collected";
    }
}

}  // namespace
