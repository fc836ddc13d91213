// The default palette: the VGA BIOS colours on the 0..255 scale, and the game's own eight.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "data/palette.h"

namespace {

using vosk::default_palette;

struct Entry {
    int index;
    int red, green, blue;  // as the table stores them
};

void expect_entry(const Entry& e) {
    EXPECT_EQ(default_palette[e.index * 3 + 0], e.red) << "entry " << e.index;
    EXPECT_EQ(default_palette[e.index * 3 + 1], e.green) << "entry " << e.index;
    EXPECT_EQ(default_palette[e.index * 3 + 2], e.blue) << "entry " << e.index;
}

// The BIOS's 6-bit values times 4, one or two entries from each of its groups.
TEST(DefaultPalette, HoldsTheBiosColoursTimesFour) {
    const Entry bios[] = {
        {0, 0, 0, 0},        {1, 0, 0, 168},      {6, 168, 84, 0},   {15, 252, 252, 252},
        {23, 96, 96, 96},    {31, 252, 252, 252}, {32, 0, 0, 252},   {44, 252, 252, 0},
        {63, 252, 124, 156}, {89, 252, 196, 180}, {112, 112, 0, 0},  {140, 112, 112, 56},
        {175, 80, 88, 112},  {200, 32, 32, 64},   {247, 44, 48, 64},
    };
    for (const Entry& e : bios) expect_entry(e);
    for (int i = 0; i < 248 * 3; ++i) {
        EXPECT_EQ(default_palette[i] % 4, 0) << "component " << i;
        EXPECT_LE(default_palette[i], 252) << "component " << i;
    }
}

TEST(DefaultPalette, EndsWithTheGamesOwnEightEntries) {
    const Entry own[] = {
        {248, 90, 66, 0}, {249, 136, 99, 0}, {250, 0, 200, 0}, {251, 74, 52, 0},
        {252, 0, 144, 0}, {253, 0, 0, 0},    {254, 0, 0, 0},   {255, 1, 1, 1},
    };
    for (const Entry& e : own) expect_entry(e);
}

}  // namespace
