// What the VGA card holds that a program could ever see again: its memory, latches, register
// files and DAC. The card keeps these in this struct and works on them there (vga.h); its caches
// (the colour table, the change tracking, the decoded memory paths) are outside it and are worked
// out again when it takes a saved one.
#pragma once

#include <array>
#include <cstdint>
#include <tuple>
#include <vector>

#include "platform/state_fields.h"

namespace platform {

// The card's memory is 32 bits wide: one address holds a byte of each plane side by side, and
// the latches load all four at once. Stored the same way, a latched copy or a fill of all planes
// is one run of words, and a row of the display one run of bytes.
using MemoryWord = std::array<std::uint8_t, 4>;
static_assert(sizeof(MemoryWord) == 4, "the memory words are stored side by side");

struct VgaState {
    static constexpr std::size_t kAddresses = 65536;
    static constexpr std::size_t kMemoryBytes = kAddresses * sizeof(MemoryWord);

    std::uint8_t mode = 3;
    // On the heap: a saved state is copied about (keyframes, the page's small stack).
    std::vector<MemoryWord> memory = std::vector<MemoryWord>(kAddresses);
    MemoryWord latches{};

    std::array<std::uint8_t, 8> sequencer{};
    std::uint8_t sequencer_index = 0;
    std::array<std::uint8_t, 16> graphics{};
    std::uint8_t graphics_index = 0;
    std::array<std::uint8_t, 32> crtc{};
    std::uint8_t crtc_index = 0;
    std::array<std::uint8_t, 32> attribute{};
    std::uint8_t attribute_index = 0;  // bits 0-4 register, bit 5 palette address source
    bool attribute_flipflop_data = false;
    std::uint8_t misc_output = 0x67;

    std::array<std::uint8_t, 768> dac{};
    std::uint8_t dac_write_index = 0;
    std::uint8_t dac_read_index = 0;
    std::uint8_t dac_write_component = 0;
    std::uint8_t dac_read_component = 0;
    std::array<std::uint8_t, 3> dac_pending{};  // a colour is stored once its third part arrives
    bool dac_reading = false;                   // DAC state (3C7h): last index written was 3C7h
    std::uint8_t dac_pel_mask = 0xFF;

    // Latched at vertical retrace.
    std::uint16_t latched_start = 0;
    std::uint8_t latched_panning = 0;

    bool operator==(const VgaState&) const = default;
};

// The index registers hold only the bits their ports keep, and the DAC only six bits of a colour.
inline constexpr auto kVgaFields = std::tuple{
    field("mode", &VgaState::mode, "the BIOS video mode: 3 text, 13h 256 colours",
          Values::either(3, 0x13).in_hex()),
    field("memory", &VgaState::memory,
          "video memory: the 65536 addresses, the bytes of planes 0, 1, 2 and 3 side by side"),
    field("latches", &VgaState::latches, "the four latches, planes 0 to 3"),
    field("sequencer", &VgaState::sequencer, "the sequencer registers"),
    field("sequencer_index", &VgaState::sequencer_index, "the sequencer index",
          Values::range(0, 7)),
    field("graphics", &VgaState::graphics, "the graphics controller registers"),
    field("graphics_index", &VgaState::graphics_index, "the graphics controller index",
          Values::range(0, 15)),
    field("crtc", &VgaState::crtc, "the CRT controller registers"),
    field("crtc_index", &VgaState::crtc_index, "the CRT controller index", Values::range(0, 31)),
    field("attribute", &VgaState::attribute, "the attribute controller registers"),
    field("attribute_index", &VgaState::attribute_index,
          "the attribute index byte: the register in bits 0-4, palette address source in bit 5",
          Values::range(0, 0x3F).in_hex()),
    field("attribute_flipflop_data", &VgaState::attribute_flipflop_data,
          "the attribute controller's address/data flip-flop is at data"),
    field("misc_output", &VgaState::misc_output, "the miscellaneous output register"),
    field("dac", &VgaState::dac, "the DAC's 256 colours, red, green and blue, 6 bits each",
          Values::range(0, 63)),
    field("dac_write_index", &VgaState::dac_write_index, "the DAC write index"),
    field("dac_read_index", &VgaState::dac_read_index, "the DAC read index"),
    field("dac_write_component", &VgaState::dac_write_component,
          "the part of a colour the next data write goes to", Values::range(0, 2)),
    field("dac_read_component", &VgaState::dac_read_component,
          "the part of a colour the next data read comes from", Values::range(0, 2)),
    field("dac_pending", &VgaState::dac_pending,
          "the parts of a colour written so far (stored once the third arrives)",
          Values::range(0, 63)),
    field("dac_reading", &VgaState::dac_reading, "the last DAC index written was the read index"),
    field("dac_pel_mask", &VgaState::dac_pel_mask, "the pel mask"),
    field("latched_start", &VgaState::latched_start,
          "the start address the CRTC latched at the last retrace"),
    field("latched_panning", &VgaState::latched_panning,
          "the pixel panning latched at the last retrace"),
};
static_assert(values_are_checked(kVgaFields));

}  // namespace platform
