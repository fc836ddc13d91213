// One displayed picture: what the scan-out composed at the start of a vertical retrace.
#pragma once

#include <array>
#include <cstdint>

namespace platform {

struct Frame {
    static constexpr int kWidth = 320;
    static constexpr int kHeight = 200;
    // Row-major RGB, 8 bits per component, each expanded from the DAC's 6 bits as (v << 2) | (v >>
    // 4).
    std::array<std::uint8_t, kWidth * kHeight * 3> rgb{};

    const std::uint8_t* pixel(int x, int y) const { return &rgb[(y * kWidth + x) * 3]; }
    std::uint8_t* pixel(int x, int y) { return &rgb[(y * kWidth + x) * 3]; }
};

}  // namespace platform
