// The built-in tile sheet: every tile the game shows is drawn, and drawn where the game expects it.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "data/palette.h"
#include "data/tile_sheet.h"

namespace {

using vosk::tile_sheet;
using vosk::TRANSPARENT;

std::uint8_t pixel(int tile, int x, int y) {
    return tile_sheet[tile * vosk::TILE_BYTES + y * vosk::TILE_SIZE + x];
}

int count_opaque(int tile) {
    int opaque = 0;
    for (int i = 0; i < vosk::TILE_BYTES; ++i) {
        opaque += tile_sheet[tile * vosk::TILE_BYTES + i] != TRANSPARENT ? 1 : 0;
    }
    return opaque;
}

std::vector<int> entries(int first, int last) {
    std::vector<int> list;
    for (int t = first; t <= last; ++t) list.push_back(t);
    return list;
}

// Map tiles reach the page through the tile cache, where a transparent pixel turns black, so
// every one of them is opaque all over. Sprites and glyphs are drawn over what lies below and
// show it around their figure.
TEST(TileSheet, MapTilesAreOpaqueAndSpritesAndGlyphsHaveTransparentSurroundings) {
    enum Kind { OPAQUE, SPRITE };
    struct Role {
        const char* name;
        std::vector<int> tiles;
        Kind kind;
    };
    std::vector<int> glyphs = entries(208, 222);
    for (int t : entries(224, 249)) glyphs.push_back(t);
    const Role roles[] = {
        {"player", entries(36, 41), SPRITE},
        {"wanderer", entries(52, 55), SPRITE},
        {"exit", {80}, OPAQUE},
        {"walls", entries(97, 100), OPAQUE},
        {"floors", {101, 117, 119, 121, 133, 149, 150, 151, 152}, OPAQUE},
        {"item and marker", {161, 162}, OPAQUE},
        {"banner", {184, 185, 186, 187, 188, 189, 200, 201, 202, 203, 204, 205}, OPAQUE},
        {"plate", {190}, OPAQUE},
        {"glyphs", glyphs, SPRITE},
    };
    for (const Role& role : roles) {
        for (int tile : role.tiles) {
            const int opaque = count_opaque(tile);
            if (role.kind == OPAQUE) {
                EXPECT_EQ(opaque, vosk::TILE_BYTES) << role.name << ", tile " << tile;
                continue;
            }
            EXPECT_GT(opaque, 0) << role.name << ", tile " << tile;
            EXPECT_LT(opaque, vosk::TILE_BYTES) << role.name << ", tile " << tile;
        }
    }
    EXPECT_EQ(count_opaque(192), 0) << "the space";
    EXPECT_EQ(count_opaque(255), 0) << "the tile of a character without a glyph";
}

TEST(TileSheet, StatusIconsFillExactlyTheTopLeftEightByEightCorner) {
    for (int tile : {176, 177}) {
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                const bool corner = x < 8 && y < 8;
                EXPECT_EQ(pixel(tile, x, y) != TRANSPARENT, corner)
                    << "tile " << tile << " at " << x << "," << y;
                if (tile == 177 && corner) {
                    EXPECT_EQ(pixel(tile, x, y), 0);
                }
            }
        }
    }
}

// Glyphs are drawn 12 pixels apart: anything outside columns 3..14 would run into a neighbour.
TEST(TileSheet, GlyphsStayWithinColumnsThreeToFourteen) {
    std::vector<int> glyphs = entries(208, 222);
    for (int t : entries(224, 249)) glyphs.push_back(t);
    for (int tile : glyphs) {
        for (int y = 0; y < 16; ++y) {
            for (int x : {0, 1, 2, 15}) {
                EXPECT_EQ(pixel(tile, x, y), TRANSPARENT)
                    << "tile " << tile << " at " << x << "," << y;
            }
        }
    }
}

TEST(TileSheet, OnlyTheMarkerUsesTheBlinkingColour) {
    constexpr std::uint8_t blink_colour = 112;
    for (int tile = 0; tile < 256; ++tile) {
        int uses = 0;
        for (int i = 0; i < vosk::TILE_BYTES; ++i) {
            uses += tile_sheet[tile * vosk::TILE_BYTES + i] == blink_colour ? 1 : 0;
        }
        if (tile == 162) {
            EXPECT_GT(uses, 0);
        } else {
            EXPECT_EQ(uses, 0) << "tile " << tile;
        }
    }
}

int brightness(std::uint8_t colour) {
    const std::uint8_t* rgb = &vosk::default_palette[colour * 3];
    return 3 * rgb[0] + 6 * rgb[1] + rgb[2];
}

// A wall's shadow falls to the south and west, so a shaded floor is the plain floor darkened along
// the top edge (wall to the north), the right edge (wall to the east) or in the top-right corner
// (wall to the north-east), and nowhere else.
TEST(TileSheet, ShadedFloorsDarkenThePlainFloorOnlyAlongTheEdgesTheirWallsTouch) {
    constexpr int plain = 121;
    struct Shade {
        int tile;
        bool top, right, corner;
    };
    const Shade shades[] = {
        {101, false, true, false}, {117, false, true, true},  {133, false, true, true},
        {119, true, true, true},   {149, false, false, true}, {151, true, false, true},
        {150, true, false, true},  {152, true, false, false},
    };
    struct Probe {
        int x, y;
        bool Shade::*shaded;
    };
    const Probe probes[] = {{6, 1, &Shade::top}, {14, 9, &Shade::right}, {14, 1, &Shade::corner}};
    for (const Shade& shade : shades) {
        for (const Probe& probe : probes) {
            const std::uint8_t floor = pixel(plain, probe.x, probe.y);
            const std::uint8_t shaded = pixel(shade.tile, probe.x, probe.y);
            if (shade.*probe.shaded) {
                EXPECT_LT(brightness(shaded), brightness(floor))
                    << "tile " << shade.tile << " at " << probe.x << "," << probe.y;
            } else {
                EXPECT_EQ(shaded, floor)
                    << "tile " << shade.tile << " at " << probe.x << "," << probe.y;
            }
        }
        for (int y = 6; y < 16; ++y) {
            for (int x = 0; x < 10; ++x) {
                EXPECT_EQ(pixel(shade.tile, x, y), pixel(plain, x, y))
                    << "tile " << shade.tile << " at " << x << "," << y;
            }
        }
    }
}

}  // namespace
