#include <gtest/gtest.h>

#include <vector>

#include "host/picture_scaler.h"

namespace host {
namespace {

// Rows alternate black and white, and every column has its own red level.
platform::Frame striped_frame() {
    platform::Frame frame;
    for (int y = 0; y < platform::Frame::kHeight; ++y) {
        for (int x = 0; x < platform::Frame::kWidth; ++x) {
            // The red level wraps after 255: it still differs from the neighbours'.
            const std::uint8_t grey = (y % 2 == 0) ? 0 : 255;
            frame.pixels[y * platform::Frame::kWidth + x] =
                platform::Frame::pack(static_cast<std::uint8_t>(x), grey, grey);
        }
    }
    return frame;
}

std::uint32_t expected_pixel(const platform::Frame& frame, int x, int y) {
    const platform::Frame::Rgb p = frame.rgb(x, y);
    return 0xFF000000u | p[0] << 16 | p[1] << 8 | p[2];
}

TEST(PictureScaler, WholeFactorsCopyEveryPixel) {
    const platform::Frame frame = striped_frame();
    std::vector<std::uint32_t> out(640 * 400);
    PictureScaler().scale(frame, 640, 400, out.data(), 640);
    for (int y = 0; y < 400; ++y) {
        for (int x = 0; x < 640; ++x) {
            ASSERT_EQ(out[y * 640 + x], expected_pixel(frame, x / 2, y / 2)) << x << "," << y;
        }
    }
}

TEST(PictureScaler, CrtAspectMixesOnlyTheRowsWhereTwoPixelsMeet) {
    // 960 x 720: three columns and 3.6 rows per pixel.
    const platform::Frame frame = striped_frame();
    const int pitch = 1000;  // wider than the picture, as a texture's pitch may be
    std::vector<std::uint32_t> out(pitch * 720, 0);
    PictureScaler().scale(frame, 960, 720, out.data(), pitch);
    int mixed_rows = 0;
    long long brightness = 0;
    for (int y = 0; y < 720; ++y) {
        const std::uint32_t green = (out[y * pitch] >> 8) & 0xFF;
        brightness += green;
        if (green != 0 && green != 255) ++mixed_rows;
        // Columns are whole multiples: the red level is the source column's everywhere.
        for (int x = 0; x < 960; ++x)
            ASSERT_EQ((out[y * pitch + x] >> 16) & 0xFF, unsigned((x / 3) & 0xFF));
        ASSERT_EQ(out[y * pitch + 960], 0u) << "wrote past the picture";
    }
    EXPECT_LE(mixed_rows, 200);
    EXPECT_GE(mixed_rows, 100);
    // Every source row keeps its share of 3.6 output rows.
    EXPECT_NEAR(double(brightness), 100 * 3.6 * 255, 255.0);
}

// Drawing only what changed must give the picture a full redraw gives, and touch only the output
// rows that show the changed source row (with the mixed rows at its edges).
TEST(PictureScaler, OnlyTheRowsOfAChangedLineAreDrawnAgain) {
    const platform::Frame before = striped_frame();
    platform::Frame after = before;
    after.pixels[50 * platform::Frame::kWidth + 100] = platform::Frame::pack(100, 77, 0);
    PictureScaler incremental;
    std::vector<std::uint32_t> out(960 * 720, 0);
    incremental.scale(before, 960, 720, out.data(), 960);
    std::vector<std::uint32_t> marked = out;
    PictureScaler::RowMask changed{};
    changed[50] = true;
    const PictureScaler::Rows rows =
        incremental.scale(after, 960, 720, marked.data(), 960, &changed);
    EXPECT_EQ(rows.first, 180);  // source row 50 covers output rows 180.0 to 183.6
    EXPECT_EQ(rows.end, 184);

    std::vector<std::uint32_t> full(960 * 720, 0);
    PictureScaler().scale(after, 960, 720, full.data(), 960);
    EXPECT_EQ(marked, full);
    const PictureScaler::RowMask none{};
    EXPECT_EQ(incremental.scale(after, 960, 720, marked.data(), 960, &none).first, 720);
}

}  // namespace
}  // namespace host
