#include <gtest/gtest.h>

#include <vector>

#include "host/picture/picture_scaler.h"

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

namespace host {
namespace {

// The box filter written out per output pixel: along each axis an output pixel copies the one
// source pixel it lies in, or mixes the two it straddles by the share (in 1/256, rounded down)
// that the first covers; rows are mixed from the columns' results. Channel by channel,
// (a * wa + b * (256 - wa)) >> 8.
struct Tap {
    int first, weight;
};

Tap box_tap(int t, int source, int target) {
    const long long start = 1LL * t * source;
    const int first = static_cast<int>(start / target);
    const long long first_end = 1LL * (first + 1) * target;
    if (start + source <= first_end || first + 1 >= source) return {first, 256};
    return {first, static_cast<int>((first_end - start) * 256 / source)};
}

std::uint32_t mix_channels(std::uint32_t a, std::uint32_t b, int wa) {
    std::uint32_t out = 0xFF000000u;
    for (int shift : {0, 8, 16}) {
        const std::uint32_t c =
            (((a >> shift) & 0xFF) * wa + ((b >> shift) & 0xFF) * (256 - wa)) >> 8;
        out |= c << shift;
    }
    return out;
}

TEST(PictureScaler, EveryWindowSizeGetsTheBoxFilterPixelForPixel) {
    platform::Frame frame;
    std::uint32_t seed = 1;
    for (std::uint32_t& p : frame.pixels) {
        seed = seed * 1664525u + 1013904223u;
        p = 0xFF000000u | (seed >> 8);
    }
    for (const auto& [width, height] :
         {std::pair{320, 240}, std::pair{640, 480}, std::pair{960, 720}, std::pair{1000, 750},
          std::pair{1440, 1080}, std::pair{1920, 1440}}) {
        std::vector<std::uint32_t> out(static_cast<std::size_t>(width) * height);
        PictureScaler().scale(frame, width, height, out.data(), width);
        auto column = [&](int y, int x) {
            const Tap tx = box_tap(x, 320, width);
            const std::uint32_t a = frame.pixel(tx.first, y);
            return tx.weight == 256 ? a : mix_channels(a, frame.pixel(tx.first + 1, y), tx.weight);
        };
        int wrong = 0;
        for (int y = 0; y < height; ++y) {
            const Tap ty = box_tap(y, 200, height);
            for (int x = 0; x < width; ++x) {
                const std::uint32_t a = column(ty.first, x);
                const std::uint32_t expected =
                    ty.weight == 256 ? a : mix_channels(a, column(ty.first + 1, x), ty.weight);
                wrong += out[static_cast<std::size_t>(y) * width + x] != expected;
            }
        }
        EXPECT_EQ(wrong, 0) << width << " x " << height;
    }
}

}  // namespace
}  // namespace host
