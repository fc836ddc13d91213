// Small helpers for driving the Vga directly, the way a program programs the real card.
#pragma once

#include <cstdint>

#include "platform/frame.h"
#include "platform/vga.h"

namespace vga_test {

constexpr std::uint16_t kSequencer = 0x3C4;
constexpr std::uint16_t kGraphics = 0x3CE;
constexpr std::uint16_t kCrtc = 0x3D4;
constexpr std::uint16_t kAttribute = 0x3C0;

inline void write_indexed(platform::Vga& vga, std::uint16_t port, std::uint8_t index,
                          std::uint8_t value) {
    vga.write_port(port, index);
    vga.write_port(static_cast<std::uint16_t>(port + 1), value);
}

// Reset the flip-flop, then index (keeping the display on) and data.
inline void write_attribute(platform::Vga& vga, std::uint8_t index, std::uint8_t value) {
    vga.read_input_status(false, false);
    vga.write_port(kAttribute, static_cast<std::uint8_t>(index | 0x20));
    vga.write_port(kAttribute, value);
}

// Mode 13h turned planar: chain-4 and odd/even off, byte addressing.
inline void enter_unchained_mode(platform::Vga& vga) {
    vga.set_mode(0x13);
    write_indexed(vga, kSequencer, 0x04, 0x06);
    write_indexed(vga, kCrtc, 0x14, 0x00);
    write_indexed(vga, kCrtc, 0x17, 0xE3);
}

// A DAC in which every colour tells its index back: red = index / 4, green = index % 4.
inline void load_index_ramp(platform::Vga& vga) {
    vga.write_port(0x3C8, 0);
    for (int i = 0; i < 256; ++i) {
        vga.write_port(0x3C9, static_cast<std::uint8_t>(i >> 2));
        vga.write_port(0x3C9, static_cast<std::uint8_t>(i & 3));
        vga.write_port(0x3C9, 0);
    }
}

inline int ramp_index_at(const platform::Frame& frame, int x, int y) {
    const platform::Frame::Rgb rgb = frame.rgb(x, y);
    return ((rgb[0] >> 2) << 2) | (rgb[1] >> 2);
}

inline platform::Frame compose_now(platform::Vga& vga) {
    platform::Frame frame;
    vga.latch_display_start();
    vga.compose(frame);
    return frame;
}

}  // namespace vga_test
