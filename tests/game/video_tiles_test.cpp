// The tile cache in video memory and the map drawing built on it.
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "shell/camera.h"
#include "tests/game/video_harness.h"
#include "video/display.h"
#include "video/sprite.h"
#include "video/tiles.h"
#include "world/map.h"

namespace {

using namespace vosk;
using namespace video_test;

// One past the last cache byte: 35952 + 17472 = 53424.
constexpr int CACHE_END = TILE_CACHE + PAGE_SIZE;

// The tests compare the whole of video memory with a computed picture, so a stray write far from
// the target fails them just as a wrong pixel does.
class TilesTest : public video_test::VideoMachine {
  protected:
    void SetUp() override { init_video_layout(); }

    // Counts the plane bytes that differ from expected(plane, offset).
    int differences(const std::function<std::uint8_t(int, std::uint16_t)>& expected) {
        // Mismatches are summed and checked once by the caller, since an expectation per byte
        // would mean 262144 of them for one comparison.
        int wrong = 0;
        for (int plane = 0; plane < PLANES; ++plane) {
            for (int offset = 0; offset < 65536; ++offset) {
                const auto at = static_cast<std::uint16_t>(offset);
                wrong += pc.vga().plane_byte(plane, at) != expected(plane, at);
            }
        }
        return wrong;
    }
};

std::uint8_t background(int plane, std::uint16_t offset) {
    // The product alone repeats after 256 bytes; adding the high byte of the offset makes the same
    // position in the next 256-byte block differ by one more.
    return static_cast<std::uint8_t>(offset * 29 + (offset >> 8) + plane * 67 + 3);
}

// Each cache slot painted in the number of the tile it holds, the rest of the cache 0: a copied
// tile names itself.
std::uint8_t slot_number(int, std::uint16_t offset) {
    // Meant for offsets from TILE_CACHE on. A row of 84 bytes has room for 21 slots of four bytes,
    // of which 20 are used, and the 13 bands offer 260 slots for 256 tiles; the spare ones give 0.
    // The byte 16 rows below the start belongs to band 1, slot 0, so it gives 20.
    const int index = offset - TILE_CACHE;
    const int slot = index % ROW_BYTES / 4;
    const int tile = index / ROW_BYTES / 16 * CACHE_BAND_TILES + slot;
    return slot < CACHE_BAND_TILES && tile < 256 ? static_cast<std::uint8_t>(tile) : 0;
}

TEST_F(TilesTest, CopyCachedTileCopiesItsSlotThroughTheLatches) {
    struct Case {
        std::uint8_t tile;
        int cache_row, cache_byte;  // where the tile's top-left byte lies in the cache
    };
    // These tiles are the corners of the cache layout: the first, the end of band 0, the start of
    // band 1 and the last. Tile 255 lies in band 255 / 20 = 12, which is row 192, and in slot 15,
    // which is byte 60.
    const Case cases[] = {{0, 0, 0}, {19, 0, 76}, {20, 16, 0}, {255, 192, 60}};
    constexpr int X = 32, Y = 48;
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.tile));
        fill_all(background);
        select_planes(0x01);  // the copy must open all four planes itself
        const auto before = snapshot();
        std::vector<std::uint16_t> ports;
        // Installed after the set-up has done its own port writes, so the log starts with the
        // copy. It holds a reference to the vector of this pass and therefore has to be removed
        // before the pass ends.
        pc.set_port_observer([&](std::uint16_t port, bool) { ports.push_back(port); });

        copy_cached_tile(X, Y, c.tile);

        pc.set_port_observer(nullptr);
        // One word out each: Map Mask, Bit Mask 0, Bit Mask back to 0xFF.
        EXPECT_EQ(ports, (std::vector<std::uint16_t>{0x3C4, 0x3CE, 0x3CE}));
        EXPECT_EQ(pc.vga().sequencer(0x02), 0xFF);
        EXPECT_EQ(pc.vga().graphics(0x08), 0xFF);
        // The tile is expected on page B: 18480 + 48 * 84 + 32 / 4 = 22520.
        const int destination = PAGE_B + Y * ROW_BYTES + X / 4;
        const int source = TILE_CACHE + c.cache_row * ROW_BYTES + c.cache_byte;
        EXPECT_EQ(differences([&](int plane, std::uint16_t offset) {
                      const int index = offset - destination;
                      const int row = index / ROW_BYTES, byte = index % ROW_BYTES;
                      // The test for a negative index is needed because division truncates towards
                      // zero: the byte just before the tile has index -1, row 0 and byte -1, and
                      // would pass the other two tests.
                      const bool in_tile = index >= 0 && row < 16 && byte < 4;
                      // Cache and page share the 84-byte row, so one index serves for both source
                      // and destination.
                      return (*before)[plane][in_tile ? source + index : offset];
                  }),
                  0);
    }
}

TEST_F(TilesTest, UploadPutsEverySheetTileInItsSlotWithTransparentAsColourZero) {
    // Both pages and the memory behind the cache get the pattern, so an upload that runs over
    // either end of the cache changes a known byte.
    fill(PAGE_A, 2 * PAGE_SIZE, background);
    fill(CACHE_END, 65536 - CACHE_END, background);
    const auto before = snapshot();

    upload_tile_cache();

    EXPECT_EQ(draw_page, PAGE_B);
    // The return type has to be spelled out, because the branches return both bytes and plain ints
    // and could not be deduced to one type.
    EXPECT_EQ(differences([&](int plane, std::uint16_t offset) -> std::uint8_t {
                  const int index = offset - TILE_CACHE;
                  if (index < 0 || offset >= CACHE_END) return (*before)[plane][offset];
                  const int row = index / ROW_BYTES, byte = index % ROW_BYTES;
                  const int slot = byte / 4;
                  const int tile = row / 16 * CACHE_BAND_TILES + slot;
                  if (slot >= CACHE_BAND_TILES || tile > 255) return 0;
                  // Four neighbouring pixels share an offset, one per plane. Byte 77 of a row is
                  // slot 19, byte 1 within the tile, so plane 2 holds pixel column 1 * 4 + 2 = 6.
                  const std::uint8_t p = sheet_pixel(tile, byte % 4 * 4 + plane, row % 16);
                  // A latch copy moves whole bytes and cannot skip pixels, so the cache has to
                  // hold a real colour where the sheet is transparent.
                  return p == TRANSPARENT ? 0 : p;
              }),
              0);
}

// Every tile copied from the cache onto page B and drawn with draw_sprite onto the black page A,
// each in its own cell: the two pages come out the same.
TEST_F(TilesTest, CachedTileLooksLikeTheSpriteDrawnOnColourZero) {
    upload_tile_cache();
    for (int t = 0; t < 256; ++t) {
        // Twenty-one cells fill the 336-pixel row. Tile 255 lands in column 3 of row 12, at (48,
        // 192), which still fits the 208-row page.
        const auto x = static_cast<std::int16_t>(t % 21 * 16);
        const auto y = static_cast<std::int16_t>(t / 21 * 16);
        // draw_sprite draws on draw_page, so the page is switched before it and switched back for
        // the copy.
        draw_page = PAGE_A;
        draw_sprite(x, y, static_cast<std::uint8_t>(t));
        draw_page = PAGE_B;
        copy_cached_tile(x, y, static_cast<std::uint8_t>(t));
    }
    int wrong = 0;
    for (int plane = 0; plane < PLANES; ++plane) {
        for (int i = 0; i < PAGE_SIZE; ++i) {
            wrong += pc.vga().plane_byte(plane, std::uint16_t(PAGE_A + i)) !=
                     pc.vga().plane_byte(plane, std::uint16_t(PAGE_B + i));
        }
    }
    EXPECT_EQ(wrong, 0);
}

// Code c, or 0 for no tile in about a quarter of the cells.
std::uint8_t map_code(int mx, int my, const std::vector<int>& tiles) {
    // Along a row or a column this sum runs through all four remainders, so any four neighbouring
    // cells in a line hold exactly one chosen gap. A strip of 13 or 21 tiles thus has both gaps
    // and candidates for drawing.
    if ((mx * 3 + my) % 4 == 0) return TILE_NONE;
    // A map code is the tile number plus one. Tile 255 would be 256, which wraps to 0 and so
    // counts as no tile. The list must not be empty, or the remainder divides by zero.
    return static_cast<std::uint8_t>(tiles[(mx * 7 + my * 13) % tiles.size()] + 1);
}

void fill_map(const std::vector<int>& tiles) {
    for (int my = 0; my < MAP_SIZE; ++my) {
        for (int mx = 0; mx < MAP_SIZE; ++mx)
            level_map[my * MAP_SIZE + mx] = map_code(mx, my, tiles);
    }
}

TEST_F(TilesTest, ColumnAndRowDrawCopyTheirMapTilesAndSkipCodeZero) {
    struct Cell {
        int i, j;  // page tile
        int mx, my;
    };
    struct Case {
        const char* name;
        std::int16_t camera_x, camera_y;
        std::function<void()> draw;
        // Both functions read the camera when they are called, not when the table is built, so the
        // camera has to be set before either is used.
        std::function<Cell(int n)> cell;  // the n-th tile of the strip
        int tiles;
    };
    // The strips lie along the four edges of the 21 by 13 tile window: the east column starts at x
    // = 20 * 16 = 320 and the south row at y = 12 * 16 = 192.
    const Case cases[] = {
        {"east column", 40, 48, [] { draw_tile_column(camera_tile_x + 20, 320, 0); },
         [](int n) {
             return Cell{20, n, camera_tile_x + 20, camera_tile_y + n};
         },
         13},
        {"west column", 3, 5, [] { draw_tile_column(camera_tile_x, 0, 0); },
         [](int n) {
             return Cell{0, n, camera_tile_x, camera_tile_y + n};
         },
         13},
        {"south row", 40, 48, [] { draw_tile_row(camera_tile_y + 12, 0, 192); },
         [](int n) {
             return Cell{n, 12, camera_tile_x + n, camera_tile_y + 12};
         },
         21},
        {"north row", 3, 5, [] { draw_tile_row(camera_tile_y, 0, 0); },
         [](int n) {
             return Cell{n, 0, camera_tile_x + n, camera_tile_y};
         },
         21},
    };
    std::vector<int> all_tiles;
    for (int t = 0; t < 256; ++t) all_tiles.push_back(t);
    fill_map(all_tiles);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fill_all(background);
        // Has to follow fill_all, which would paint over it. With the slots numbered, a copied
        // tile consists of bytes equal to its own number, which is the code minus one.
        fill(TILE_CACHE, PAGE_SIZE, slot_number);
        const auto before = snapshot();
        camera_tile_x = c.camera_x;
        camera_tile_y = c.camera_y;

        c.draw();

        auto expected = std::make_unique<video_test::PlaneImage>(*before);
        int drawn = 0;
        for (int n = 0; n < c.tiles; ++n) {
            const Cell cell = c.cell(n);
            const std::uint8_t code = level_map[cell.my * MAP_SIZE + cell.mx];
            if (code == TILE_NONE) continue;
            ++drawn;
            for (int r = 0; r < 16; ++r) {
                for (int b = 0; b < 4; ++b) {
                    const int offset = PAGE_B + (cell.j * 16 + r) * ROW_BYTES + cell.i * 4 + b;
                    for (int plane = 0; plane < PLANES; ++plane) {
                        (*expected)[plane][offset] = static_cast<std::uint8_t>(code - 1);
                    }
                }
            }
        }
        // Together with the next check this keeps the case meaningful: the strip must contain
        // tiles to copy as well as cells to skip.
        EXPECT_GT(drawn, 0);
        EXPECT_LT(drawn, c.tiles) << "the strip should hold a cell of code 0";
        EXPECT_EQ(differences(
                      [&](int plane, std::uint16_t offset) { return (*expected)[plane][offset]; }),
                  0);
    }
}

TEST_F(TilesTest, RedrawPlayfieldDrawsTheWindowFromTheSheetOntoTheBlackPage) {
    // A fully transparent tile would leave the page as a skipped cell does, so a wrongly skipped
    // one could not be told apart; such tiles stay off the map.
    std::vector<int> tiles_with_pixels;
    for (int t = 0; t < 256; ++t) {
        if (video_test::some_pixel(t, video_test::is_opaque)) {
            tiles_with_pixels.push_back(t);
        }
    }
    ASSERT_FALSE(tiles_with_pixels.empty());
    fill_map(tiles_with_pixels);
    camera_tile_x = 17;
    camera_tile_y = 9;
    fill(PAGE_A, PAGE_SIZE, background);
    // The cache holds the pattern instead of tiles, so a redraw that copied from it would put the
    // pattern on the page. Page B is left unpainted as the black ground.
    fill(TILE_CACHE, PAGE_SIZE, background);
    const auto before = snapshot();

    redraw_playfield();

    auto expected = std::make_unique<video_test::PlaneImage>(*before);
    for (int j = 0; j < 13; ++j) {
        for (int i = 0; i < 21; ++i) {
            const std::uint8_t code = level_map[(camera_tile_y + j) * MAP_SIZE + camera_tile_x + i];
            if (code == TILE_NONE) continue;
            for (int r = 0; r < 16; ++r) {
                for (int c = 0; c < 16; ++c) {
                    const std::uint8_t p = sheet_pixel(code - 1, c, r);
                    const int x = i * 16 + c;
                    const int offset = PAGE_B + (j * 16 + r) * ROW_BYTES + x / 4;
                    // Where the sheet is transparent, the expectation keeps the byte from before
                    // the redraw.
                    if (p != TRANSPARENT) (*expected)[x & 3][offset] = p;
                }
            }
        }
    }
    EXPECT_EQ(
        differences([&](int plane, std::uint16_t offset) { return (*expected)[plane][offset]; }),
        0);
}

}  // namespace
