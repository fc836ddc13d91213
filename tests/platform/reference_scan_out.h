// The scan-out as first written, pixel by pixel with the CRTC's address arithmetic spelt out and
// plain RGB bytes out, from nothing but what the Vga shows of itself. The fast scan-out must
// give the same picture, byte for byte, for every state a test can think of.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/frame.h"
#include "platform/vga.h"

namespace reference {

using Rgb = std::array<std::uint8_t, 3>;

inline Rgb dac_colour(const platform::Vga& vga, std::uint8_t index) {
    const std::array<std::uint8_t, 3> six = vga.dac_entry(index & vga.dac_pel_mask());
    Rgb rgb{};
    for (int c = 0; c < 3; ++c) rgb[c] = static_cast<std::uint8_t>((six[c] << 2) | (six[c] >> 4));
    return rgb;
}

inline std::uint8_t attribute_colour(const platform::Vga& vga, std::uint8_t pixel) {
    const std::uint8_t planes = vga.attribute(0x12) & 0x0F;
    const std::uint8_t high = vga.attribute((pixel >> 4) & planes) & 0x0F;
    const std::uint8_t low = vga.attribute(pixel & planes) & 0x0F;
    return static_cast<std::uint8_t>((high << 4) | low);
}

inline std::uint16_t memory_address(const platform::Vga& vga, std::uint16_t counter) {
    if ((vga.crtc(0x14) & 0x40) != 0) {
        return static_cast<std::uint16_t>((counter << 2) | ((counter >> 12) & 3));
    }
    if ((vga.crtc(0x17) & 0x40) != 0) return counter;
    const int wrap_bit = (vga.crtc(0x17) & 0x20) != 0 ? 15 : 13;
    return static_cast<std::uint16_t>((counter << 1) | ((counter >> wrap_bit) & 1));
}

// Row-major RGB, 320 x 200. Modes the scan-out does not model are not drawn here.
inline std::vector<std::uint8_t> compose(const platform::Vga& vga) {
    std::vector<std::uint8_t> rgb(platform::Frame::kWidth * platform::Frame::kHeight * 3, 0);
    auto fill = [&](const Rgb& colour) {
        for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = colour[i % 3];
    };
    if ((vga.attribute(0x10) & 0x01) == 0 || (vga.sequencer(1) & 0x20) != 0) return rgb;
    if ((vga.attribute_index() & 0x20) == 0) {
        fill(dac_colour(vga, vga.attribute(0x11)));
        return rgb;
    }
    const std::uint8_t max_scan_line = vga.crtc(0x09);
    const std::uint16_t pitch = static_cast<std::uint16_t>(vga.crtc(0x13) * 2);
    const int scan_lines_per_row = (max_scan_line & 0x1F) + 1;
    const int repeats = (max_scan_line & 0x80) != 0 ? 2 : 1;
    const int line_compare = vga.crtc(0x18) | ((vga.crtc(0x07) & 0x10) != 0 ? 0x100 : 0) |
                             ((max_scan_line & 0x40) != 0 ? 0x200 : 0);
    // A pixel value's colour depends on nothing else: look each one up once.
    std::array<Rgb, 256> colours;
    for (int v = 0; v < 256; ++v) {
        colours[v] = dac_colour(vga, attribute_colour(vga, static_cast<std::uint8_t>(v)));
    }
    int pixel_shift = (vga.latched_panning() & 0x07) >> 1;
    std::uint16_t row_start = vga.latched_start();
    int row_scan = 0;
    int repeat = 0;
    for (int line = 0; line < 400; ++line) {
        if (line % 2 == 1) {
            const int y = line / 2;
            for (int x = 0; x < platform::Frame::kWidth; ++x) {
                const int dot = x + pixel_shift;
                const auto counter = static_cast<std::uint16_t>(row_start + dot / 4);
                const std::uint8_t value = vga.plane_byte(dot % 4, memory_address(vga, counter));
                const Rgb& colour = colours[value];
                for (int c = 0; c < 3; ++c)
                    rgb[(y * platform::Frame::kWidth + x) * 3 + c] = colour[c];
            }
        }
        if (line == line_compare) {
            row_start = 0;
            row_scan = 0;
            repeat = 0;
            if ((vga.attribute(0x10) & 0x20) != 0) pixel_shift = 0;
            continue;
        }
        if (++repeat < repeats) continue;
        repeat = 0;
        if (++row_scan < scan_lines_per_row) continue;
        row_scan = 0;
        row_start = static_cast<std::uint16_t>(row_start + pitch);
    }
    return rgb;
}

}  // namespace reference
