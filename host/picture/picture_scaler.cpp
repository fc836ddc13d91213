#include "host/picture/picture_scaler.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace host {
namespace {

constexpr int kFull = 256;

// Red and blue, then green, each weighted in one multiply (the products cannot carry into the
// next channel: 255 * 256 fits in 16 bits).
std::uint32_t mix(std::uint32_t a, std::uint32_t b, int weight_a) {
    const std::uint32_t wa = static_cast<std::uint32_t>(weight_a);
    const std::uint32_t wb = kFull - wa;
    const std::uint32_t red_blue = ((a & 0xFF00FFu) * wa + (b & 0xFF00FFu) * wb) >> 8;
    const std::uint32_t green = ((a & 0x00FF00u) * wa + (b & 0x00FF00u) * wb) >> 8;
    return 0xFF000000u | (red_blue & 0xFF00FFu) | (green & 0x00FF00u);
}

// Four pixels at a time, in the vector registers every x86-64 and ARM64 has (GCC's and
// Clang's vector extensions). Loads and stores go through memcpy: rows need not be aligned.
using Pixels4 = std::uint32_t __attribute__((vector_size(16)));
using Channels16 = std::uint16_t __attribute__((vector_size(32)));
using Bytes16 = std::uint8_t __attribute__((vector_size(16)));

Pixels4 load4(const std::uint32_t* p) {
    Pixels4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

void store4(std::uint32_t* p, Pixels4 v) {
    std::memcpy(p, &v, sizeof v);
}

// A whole-number enlargement: each pixel `factor` times.
template <int kFactor>
void widen_by(const std::uint32_t* __restrict source, std::uint32_t* __restrict wide) {
    for (int x = 0; x < platform::Frame::kWidth; ++x) {
        for (int k = 0; k < kFactor; ++k) wide[x * kFactor + k] = source[x];
    }
}

// The usual window sizes, 640 and 960 wide, four source pixels to two or three vectors.
template <>
void widen_by<2>(const std::uint32_t* __restrict source, std::uint32_t* __restrict wide) {
    for (int x = 0; x < platform::Frame::kWidth; x += 4, wide += 8) {
        const Pixels4 v = load4(source + x);
        store4(wide, __builtin_shufflevector(v, v, 0, 0, 1, 1));
        store4(wide + 4, __builtin_shufflevector(v, v, 2, 2, 3, 3));
    }
}

template <>
void widen_by<3>(const std::uint32_t* __restrict source, std::uint32_t* __restrict wide) {
    for (int x = 0; x < platform::Frame::kWidth; x += 4, wide += 12) {
        const Pixels4 v = load4(source + x);
        store4(wide, __builtin_shufflevector(v, v, 0, 0, 0, 1));
        store4(wide + 4, __builtin_shufflevector(v, v, 1, 1, 2, 2));
        store4(wide + 8, __builtin_shufflevector(v, v, 2, 3, 3, 3));
    }
}

using Widen = void (*)(const std::uint32_t*, std::uint32_t*);
constexpr std::array<Widen, 9> kWholeFactors = {nullptr,     widen_by<1>, widen_by<2>,
                                                widen_by<3>, widen_by<4>, widen_by<5>,
                                                widen_by<6>, widen_by<7>, widen_by<8>};

// mix() on four pixels at once, each channel a 16-bit lane: the same products and the same
// rounding down, so the same pixels.
Pixels4 mix4(Pixels4 a, Pixels4 b, std::uint16_t weight_a) {
    const auto wide_a = __builtin_convertvector(reinterpret_cast<Bytes16>(a), Channels16);
    const auto wide_b = __builtin_convertvector(reinterpret_cast<Bytes16>(b), Channels16);
    const Channels16 mixed =
        (wide_a * weight_a + wide_b * static_cast<std::uint16_t>(kFull - weight_a)) >> 8;
    return reinterpret_cast<Pixels4>(__builtin_convertvector(mixed, Bytes16)) | 0xFF000000u;
}

void copy_row(const std::uint32_t* wide, std::uint32_t* out, int width) {
    std::memcpy(out, wide, static_cast<std::size_t>(width) * sizeof(std::uint32_t));
}

void mix_rows(const std::uint32_t* a, const std::uint32_t* b, std::uint32_t* out, int width,
              int weight_a) {
    const auto weight = static_cast<std::uint16_t>(weight_a);
    int x = 0;
    for (; x + 4 <= width; x += 4) store4(out + x, mix4(load4(a + x), load4(b + x), weight));
    for (; x < width; ++x) out[x] = mix(a[x], b[x], weight_a);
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
    const int factor = width / platform::Frame::kWidth;
    const bool whole =
        width % platform::Frame::kWidth == 0 && factor < static_cast<int>(kWholeFactors.size());
    whole_factor_ = whole ? factor : 0;
    columns_ = column_runs(taps(platform::Frame::kWidth, width));
    rows_ = taps(platform::Frame::kHeight, height);
    for (auto& wide : wide_) wide.assign(static_cast<std::size_t>(width), 0);
    has_scaled_ = false;
}

const std::uint32_t* PictureScaler::widened(const platform::Frame& frame, int y) {
    std::uint32_t* const row = wide_[y & 1].data();
    if (wide_row_[y & 1] == y) return row;
    wide_row_[y & 1] = y;
    const std::uint32_t* source = frame.row(y);
    if (whole_factor_ != 0) {
        kWholeFactors[whole_factor_](source, row);
        return row;
    }
    std::uint32_t* wide = row;
    for (int x = 0; x < platform::Frame::kWidth; ++x) {
        const ColumnRun run = columns_[x];
        wide = std::fill_n(wide, run.copies, source[x]);
        // The last column shares no pixel with a next one (its blend is 0).
        if (run.blend != 0) *wide++ = mix(source[x], source[x + 1], run.blend);
    }
    return row;
}

PictureScaler::Rows PictureScaler::scale(const platform::Frame& frame, int width, int height,
                                         std::uint32_t* out, int pitch, const RowMask* changed) {
    prepare(width, height);
    if (!has_scaled_) changed = nullptr;
    has_scaled_ = true;
    RowMask redraw;
    if (changed != nullptr) {
        redraw = *changed;
    } else {
        redraw.fill(true);
    }
    wide_row_ = {-1, -1};
    Rows written{height, 0};
    for (int y = 0; y < height; ++y) {
        const Tap& tap = rows_[y];
        const bool blended = tap.weight != kFull;
        if (!redraw[tap.first] && !(blended && redraw[tap.first + 1])) continue;
        written = {std::min(written.first, y), y + 1};
        const std::uint32_t* a = widened(frame, tap.first);
        std::uint32_t* row = out + static_cast<std::size_t>(y) * pitch;
        if (blended) {
            mix_rows(a, widened(frame, tap.first + 1), row, width, tap.weight);
        } else {
            copy_row(a, row, width);
        }
    }
    return written;
}

}  // namespace host
