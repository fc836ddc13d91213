// Palette tables (768 bytes, 8-bit components, divided by 4 for the DAC), the uploads, and the
// per-frame palette work: the fade upload or the blink of one colour.
#pragma once

#include <array>
#include <cstdint>

#include "video/state.h"

namespace vosk {

constexpr std::uint8_t blink_colour = 112;

void write_palette(std::uint8_t first, std::uint16_t count, const std::uint8_t* source);
void set_dac_entry(std::uint8_t index, std::uint8_t red, std::uint8_t green, std::uint8_t blue);
void palette_step();
// Copies default_palette into working_palette.
void load_default_palette();
// One fade step on working_palette: bytes of 16 or less become 0, others lose 16. Returns whether
// any byte was above 16 (so something is still left to dim).
bool dim_working_palette();

}  // namespace vosk
