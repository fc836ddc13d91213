// The transparent sprite draw, checked pixel by pixel against the tile sheet on a machine whose
// video memory holds a background pattern.
#include <gtest/gtest.h>

#include "tests/game/video_harness.h"
#include "video/display.h"
#include "video/sprite.h"

namespace {

using namespace vosk;
using namespace video_test;

class SpriteTest : public video_test::VideoMachine {
  protected:
    void SetUp() override {
        init_video_layout();
        opaque = video_test::find_opaque_tile();
        sprite = video_test::find_sprite_tile();
        ASSERT_GE(opaque, 0) << "the sheet has no fully opaque tile";
        ASSERT_GE(sprite, 0) << "the sheet has no tile with both opaque and transparent pixels";
    }
    int opaque = -1;
    int sprite = -1;
};

std::uint8_t background(int plane, std::uint16_t offset) {
    return static_cast<std::uint8_t>(offset * 13 + plane * 71 + 5);
}

TEST_F(SpriteTest, ColumnsGoToThePlaneAndByteOfTheirPageColumn) {
    draw_page = PAGE_B;
    draw_sprite(2, 2, static_cast<std::uint8_t>(opaque));
    for (int r = 0; r < 16; ++r) {
        SCOPED_TRACE(r);
        const auto row = static_cast<std::uint16_t>(PAGE_B + (2 + r) * ROW_BYTES);
        for (int q = 0; q < 4; ++q) {
            EXPECT_EQ(pc.vga().plane_byte(2, row + q), sheet_pixel(opaque, 4 * q, r));
        }
        EXPECT_EQ(pc.vga().plane_byte(1, row + 1), sheet_pixel(opaque, 3, r));
    }
}

// A sprite drawn over an opaque tile: its transparent pixels keep the tile below, and the
// background pattern around both stays as it was everywhere in video memory.
TEST_F(SpriteTest, DrawsOnlyOpaquePixelsAndNothingOutsideItsSquare) {
    struct Case {
        std::int16_t x, y;
        std::uint16_t page;
    };
    const Case cases[] = {
        {0, 0, PAGE_B},     {2, 2, PAGE_A},     {7, 5, PAGE_B},
        {161, 99, PAGE_A},  {320, 192, PAGE_B},  // the last tile of the page
        {319, 191, PAGE_A},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " on " << c.page);
        fill_all(background);
        const auto before = snapshot();
        draw_page = c.page;

        draw_sprite(c.x, c.y, static_cast<std::uint8_t>(opaque));
        draw_sprite(c.x, c.y, static_cast<std::uint8_t>(sprite));

        auto expected = std::make_unique<video_test::PlaneImage>(*before);
        for (int r = 0; r < 16; ++r) {
            for (int col = 0; col < 16; ++col) {
                const int x = c.x + col;
                const auto offset =
                    static_cast<std::uint16_t>(c.page + (c.y + r) * ROW_BYTES + (x >> 2));
                const std::uint8_t top = sheet_pixel(sprite, col, r);
                (*expected)[x & 3][offset] = top != TRANSPARENT ? top : sheet_pixel(opaque, col, r);
            }
        }
        int wrong = 0;
        for (int plane = 0; plane < video_test::PLANES; ++plane) {
            for (int offset = 0; offset < 65536; ++offset) {
                wrong +=
                    pc.vga().plane_byte(plane, std::uint16_t(offset)) != (*expected)[plane][offset];
            }
        }
        EXPECT_EQ(wrong, 0);
        // The plane of the last column drawn stays selected.
        EXPECT_EQ(pc.vga().sequencer(0x02), 1 << ((c.x + 3) & 3));
        EXPECT_EQ(draw_page, c.page);
    }
}

TEST_F(SpriteTest, FullyTransparentTileWritesNothing) {
    ASSERT_TRUE(video_test::every_pixel(255, video_test::is_transparent));
    fill_all(background);
    const auto before = snapshot();
    draw_page = PAGE_A;
    draw_sprite(40, 40, 255);
    EXPECT_TRUE(*snapshot() == *before);
}

}  // namespace
