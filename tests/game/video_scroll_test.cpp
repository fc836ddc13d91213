// The nine scroll blits on a machine whose whole video memory holds a pattern: what each moves,
// what it leaves alone, and that its copy order survives source and destination in the same
// memory.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/game/video_harness.h"
#include "video/display.h"
#include "video/scroll.h"

namespace {

using namespace vosk;
using namespace video_test;

using Blit = void (*)(std::uint16_t src, std::uint16_t dst);

struct Placement {
    std::uint16_t src, dst;
};

// Destination byte (row, byte) comes from source byte (row + src_row_shift, byte +
// src_byte_shift) when that lies inside the page; where it does not, the blit leaves the strip
// that the caller fills with map tiles.
struct BlitCase {
    const char* name;
    Blit blit;
    int src_byte_shift;
    int src_row_shift;
    std::vector<Placement> placements;
};

constexpr Placement SEPARATE_PAGES{PAGE_A, PAGE_B};
constexpr Placement IN_PLACE{PAGE_A, PAGE_A};
// With the source 16 rows further on, source row r + 16 is destination row r in memory, so the
// byte order within a row decides whether the diagonal blits still copy correctly.
constexpr std::uint16_t TILE_ROWS_BYTES = 16 * ROW_BYTES;
constexpr Placement ROWS_SHARED_UP{PAGE_A, PAGE_A + TILE_ROWS_BYTES};
constexpr Placement ROWS_SHARED_DOWN{PAGE_A + TILE_ROWS_BYTES, PAGE_A};

const BlitCase BLIT_CASES[] = {
    {"e", scroll_blit_e, +4, 0, {SEPARATE_PAGES, IN_PLACE}},
    {"w", scroll_blit_w, -4, 0, {SEPARATE_PAGES, IN_PLACE}},
    {"s", scroll_blit_s, 0, +16, {SEPARATE_PAGES, IN_PLACE}},
    {"n", scroll_blit_n, 0, -16, {SEPARATE_PAGES, IN_PLACE}},
    {"se", scroll_blit_se, +4, +16, {SEPARATE_PAGES, IN_PLACE, ROWS_SHARED_UP}},
    {"sw", scroll_blit_sw, -4, +16, {SEPARATE_PAGES, IN_PLACE, ROWS_SHARED_UP}},
    {"ne", scroll_blit_ne, +4, -16, {SEPARATE_PAGES, IN_PLACE, ROWS_SHARED_DOWN}},
    {"nw", scroll_blit_nw, -4, -16, {SEPARATE_PAGES, IN_PLACE, ROWS_SHARED_DOWN}},
    {"none", scroll_blit_none, 0, 0, {SEPARATE_PAGES, IN_PLACE}},
};

// gtest names the cases after the blit instead of dumping their bytes.
void PrintTo(const BlitCase& c, std::ostream* out) {
    *out << c.name;
}

class ScrollBlitTest : public video_test::VideoMachine,
                       public testing::WithParamInterface<BlitCase> {};

// Different in every plane and along rows and columns, so a byte from the wrong place shows.
std::uint8_t pattern(int plane, std::uint16_t offset) {
    return static_cast<std::uint8_t>(offset * 151 + (offset >> 7) * 37 + plane * 89 + 11);
}

TEST_P(ScrollBlitTest, MovesThePictureOneTileAndWritesOnlyTheDestinationPage) {
    const BlitCase& c = GetParam();
    init_video_layout();
    for (const Placement& at : c.placements) {
        SCOPED_TRACE(testing::Message() << "src " << at.src << " dst " << at.dst);
        fill_all(pattern);
        select_planes(0x01);  // the blit must open all four planes itself
        const auto before = snapshot();

        c.blit(at.src, at.dst);

        EXPECT_EQ(pc.vga().sequencer(0x02), 0xFF);
        EXPECT_EQ(pc.vga().graphics(0x08), 0xFF);
        int moved_wrong = 0, strip_written = 0, outside_written = 0;
        for (int offset = 0; offset < 65536; ++offset) {
            const int index = offset - at.dst;
            const bool in_dst = index >= 0 && index < PAGE_SIZE;
            const int row = index / ROW_BYTES + c.src_row_shift;
            const int byte = index % ROW_BYTES + c.src_byte_shift;
            const bool copied =
                in_dst && row >= 0 && row < PAGE_HEIGHT && byte >= 0 && byte < ROW_BYTES;
            for (int plane = 0; plane < PLANES; ++plane) {
                const std::uint8_t now = pc.vga().plane_byte(plane, std::uint16_t(offset));
                if (copied) {
                    moved_wrong += now != (*before)[plane][at.src + row * ROW_BYTES + byte];
                } else if (in_dst) {
                    strip_written += now != (*before)[plane][offset];
                } else {
                    outside_written += now != (*before)[plane][offset];
                }
            }
        }
        EXPECT_EQ(moved_wrong, 0);
        EXPECT_EQ(strip_written, 0);
        EXPECT_EQ(outside_written, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(AllNine, ScrollBlitTest, testing::ValuesIn(BLIT_CASES),
                         [](const testing::TestParamInfo<BlitCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
