// The VGA ports and register indices the video engine programs, and the two idioms every drawing
// operation is built from: an indexed register write and a string move of latched bytes.
#pragma once

#include <cstdint>

#include "video/display.h"
#include "video/hardware.h"

namespace vosk::vga {

constexpr std::uint16_t ATTRIBUTE_PORT = 0x3C0;  // index and data alternate, by a flip-flop
constexpr std::uint16_t ATTRIBUTE_READ = 0x3C1;
constexpr std::uint16_t SEQUENCER_INDEX = 0x3C4;
constexpr std::uint16_t SEQUENCER_DATA = 0x3C5;
constexpr std::uint16_t DAC_WRITE_INDEX = 0x3C8;
constexpr std::uint16_t DAC_DATA = 0x3C9;
constexpr std::uint16_t GRAPHICS_INDEX = 0x3CE;
constexpr std::uint16_t GRAPHICS_DATA = 0x3CF;
constexpr std::uint16_t CRTC_INDEX = 0x3D4;
constexpr std::uint16_t CRTC_DATA = 0x3D5;
constexpr std::uint16_t INPUT_STATUS_1 = 0x3DA;  // reading it also resets the attribute flip-flop

constexpr std::uint8_t SEQ_MAP_MASK = 0x02;
constexpr std::uint8_t SEQ_MEMORY_MODE = 0x04;
constexpr std::uint8_t GC_BIT_MASK = 0x08;
constexpr std::uint8_t CRTC_OVERFLOW = 0x07;
constexpr std::uint8_t CRTC_MAX_SCAN_LINE = 0x09;
constexpr std::uint8_t CRTC_START_HIGH = 0x0C;
constexpr std::uint8_t CRTC_START_LOW = 0x0D;
constexpr std::uint8_t CRTC_OFFSET = 0x13;
constexpr std::uint8_t CRTC_UNDERLINE = 0x14;
constexpr std::uint8_t CRTC_MODE_CONTROL = 0x17;
constexpr std::uint8_t CRTC_LINE_COMPARE = 0x18;
constexpr std::uint8_t ATTR_MODE_CONTROL = 0x10;
constexpr std::uint8_t ATTR_PIXEL_PANNING = 0x13;
// In the attribute index byte: set, the attribute palette feeds the display; clear, the screen
// shows only the border colour.
constexpr std::uint8_t PALETTE_ADDRESS_SOURCE = 0x20;

constexpr std::uint8_t VERTICAL_RETRACE = 0x08;  // input status 1, bit 3
constexpr std::uint8_t ALL_PLANES = 0xFF;
constexpr std::uint8_t BITS_FROM_CPU = 0xFF;
constexpr std::uint8_t BITS_FROM_LATCHES = 0x00;

// Index to the index port, value to the data port next to it: two byte writes.
inline void write_register(std::uint16_t index_port, std::uint8_t index, std::uint8_t value) {
    hw::outp(index_port, index);
    hw::outp(static_cast<std::uint16_t>(index_port + 1), value);
}

// Index and value in one 16-bit out: the low byte is the index.
inline void write_register_word(std::uint16_t index_port, std::uint8_t index, std::uint8_t value) {
    hw::outpw(index_port, static_cast<std::uint16_t>((value << 8) | index));
}

// Copies count bytes inside video memory with one REP MOVSB, from the first byte on in steps of
// +1 (CLD) or -1 (STD). With Bit Mask 0 each write stores the latches that its read loaded, so
// every byte carries four pixels, one from each plane.
inline void copy_latched(std::uint16_t dst, std::uint16_t src, int count, int step) {
    hw::rep_movsb(static_cast<std::uint16_t>(vram.offset + dst),
                  static_cast<std::uint16_t>(vram.offset + src), static_cast<std::uint16_t>(count),
                  step > 0 ? hw::Direction::Up : hw::Direction::Down);
}

// Stores value into count bytes from offset on with one REP STOSB (CLD).
inline void fill_video_bytes(std::uint16_t offset, std::uint8_t value, std::uint16_t count) {
    hw::rep_stosb(static_cast<std::uint16_t>(vram.offset + offset), value, count,
                  hw::Direction::Up);
}

}  // namespace vosk::vga
