// One displayed picture: what the scan-out composed at the start of a vertical retrace.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace platform {

struct Frame {
    static constexpr int kWidth = 320;
    static constexpr int kHeight = 200;
    using Rgb = std::array<std::uint8_t, 3>;

    // Row-major 0xFFRRGGBB words, the pixel format of the hosts' framebuffers, so a window takes
    // them as they are. Each component is expanded from the DAC's 6 bits as (v << 2) | (v >> 4).
    std::array<std::uint32_t, kWidth * kHeight> pixels{};
    // What the last compose into this frame changed: the rows it wrote differently, and a count of
    // the composes that changed any row. A viewer that saw version n - 1 needs only those rows.
    std::array<bool, kHeight> row_changed{};
    std::uint64_t version = 0;

    static constexpr std::uint32_t pack(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        return 0xFF000000u | std::uint32_t{r} << 16 | std::uint32_t{g} << 8 | b;
    }

    std::uint32_t pixel(int x, int y) const { return pixels[y * kWidth + x]; }
    const std::uint32_t* row(int y) const { return &pixels[y * kWidth]; }
    Rgb rgb(int x, int y) const {
        const std::uint32_t p = pixel(x, y);
        return {static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8),
                static_cast<std::uint8_t>(p)};
    }
    // The picture as 8-bit red, green, blue bytes, row by row (for PNG files).
    std::vector<std::uint8_t> rgb_bytes() const {
        std::vector<std::uint8_t> bytes;
        bytes.reserve(pixels.size() * 3);
        for (std::uint32_t p : pixels) {
            bytes.push_back(static_cast<std::uint8_t>(p >> 16));
            bytes.push_back(static_cast<std::uint8_t>(p >> 8));
            bytes.push_back(static_cast<std::uint8_t>(p));
        }
        return bytes;
    }
};

}  // namespace platform
