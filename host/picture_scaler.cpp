#include "host/picture_scaler.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace host {
namespace {

constexpr int kFull = 256;

std::uint32_t pack(const std::uint8_t* rgb) {
    return 0xFF000000u | std::uint32_t(rgb[0]) << 16 | std::uint32_t(rgb[1]) << 8 | rgb[2];
}

// Red and blue, then green, each weighted in one multiply (the products cannot carry into the
// next channel: 255 * 256 fits in 16 bits).
std::uint32_t mix(std::uint32_t a, std::uint32_t b, int weight_a) {
    const std::uint32_t wa = static_cast<std::uint32_t>(weight_a);
    const std::uint32_t wb = kFull - wa;
    const std::uint32_t red_blue = ((a & 0xFF00FFu) * wa + (b & 0xFF00FFu) * wb) >> 8;
    const std::uint32_t green = ((a & 0x00FF00u) * wa + (b & 0x00FF00u) * wb) >> 8;
    return 0xFF000000u | (red_blue & 0xFF00FFu) | (green & 0x00FF00u);
}

// Kept apart, with the rows declared not to overlap, so that the compiler can blend several
// pixels per instruction.
void mix_rows(const std::uint32_t* __restrict a, const std::uint32_t* __restrict b,
              std::uint32_t* __restrict out, int width, int weight_a) {
    for (int x = 0; x < width; ++x) out[x] = mix(a[x], b[x], weight_a);
}

}  // namespace

// Output pixel t covers source coordinates [t * s / n, (t + 1) * s / n); counted in units of
// 1 / n source pixels that is [t * s, (t + 1) * s), and source pixel i is [i * n, (i + 1) * n).
std::vector<PictureScaler::Tap> PictureScaler::taps(int source_size, int target_size) {
    std::vector<Tap> result(target_size);
    const long long s = source_size;
    const long long n = target_size;
    for (int t = 0; t < target_size; ++t) {
        const long long start = t * s;
        const long long end = start + s;
        const int first = static_cast<int>(start / n);
        const long long first_end = (first + 1) * n;
        if (n < s || end <= first_end || first + 1 >= source_size) {
            result[t] = {first, kFull};  // within one pixel (or shrinking: nearest)
        } else {
            result[t] = {first, static_cast<int>((first_end - start) * kFull / s)};
        }
    }
    return result;
}

// The taps in source order grouped by the column they start from, so that a row is scaled by
// walking the 320 source pixels rather than looking up every output pixel.
std::vector<PictureScaler::ColumnRun> PictureScaler::column_runs(const std::vector<Tap>& taps) {
    std::vector<ColumnRun> runs(platform::Frame::kWidth, ColumnRun{0, 0});
    for (const Tap& tap : taps) {
        if (tap.weight == kFull) {
            ++runs[tap.first].copies;
        } else {
            runs[tap.first].blend = tap.weight;
        }
    }
    return runs;
}

void PictureScaler::prepare(int width, int height) {
    if (width == width_ && height == height_) return;
    width_ = width;
    height_ = height;
    columns_ = column_runs(taps(platform::Frame::kWidth, width));
    rows_ = taps(platform::Frame::kHeight, height);
    wide_rows_.assign(static_cast<std::size_t>(width) * platform::Frame::kHeight, 0);
    has_scaled_ = false;
}

void PictureScaler::scale_row(const platform::Frame& frame, int y) {
    std::uint32_t source[platform::Frame::kWidth + 1];
    for (int x = 0; x < platform::Frame::kWidth; ++x) source[x] = pack(frame.pixel(x, y));
    source[platform::Frame::kWidth] = source[platform::Frame::kWidth - 1];
    std::uint32_t* wide = &wide_rows_[static_cast<std::size_t>(y) * width_];
    for (int x = 0; x < platform::Frame::kWidth; ++x) {
        const ColumnRun run = columns_[x];
        wide = std::fill_n(wide, run.copies, source[x]);
        if (run.blend != 0) *wide++ = mix(source[x], source[x + 1], run.blend);
    }
}

PictureScaler::Rows PictureScaler::scale(const platform::Frame& frame, int width, int height,
                                         std::uint32_t* out, int pitch,
                                         const platform::Frame* previous) {
    prepare(width, height);
    if (!has_scaled_) previous = nullptr;
    has_scaled_ = true;
    constexpr std::size_t kRowBytes = platform::Frame::kWidth * 3;
    std::array<bool, platform::Frame::kHeight> changed{};
    for (int y = 0; y < platform::Frame::kHeight; ++y) {
        changed[y] = previous == nullptr ||
                     std::memcmp(frame.pixel(0, y), previous->pixel(0, y), kRowBytes) != 0;
        if (changed[y]) scale_row(frame, y);
    }
    Rows written{height, 0};
    for (int y = 0; y < height; ++y) {
        const Tap& tap = rows_[y];
        const bool blended = tap.weight != kFull;
        if (!changed[tap.first] && !(blended && changed[tap.first + 1])) continue;
        written = {std::min(written.first, y), y + 1};
        const std::uint32_t* a = &wide_rows_[static_cast<std::size_t>(tap.first) * width];
        std::uint32_t* row = out + static_cast<std::size_t>(y) * pitch;
        if (blended) {
            mix_rows(a, a + width, row, width, tap.weight);
        } else {
            std::memcpy(row, a, static_cast<std::size_t>(width) * sizeof(std::uint32_t));
        }
    }
    return written;
}

}  // namespace host
