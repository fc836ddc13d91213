// The host's own writing on the picture (PAUSED, the notes, the timeline): a 5 x 7 capital
// font, each glyph pixel a `scale` x `scale` block, with a dark shadow one block down and right
// so it reads on any picture. Lower-case letters are written as capitals; a character the font
// lacks is a space. The arrows are 0x18 to 0x1B (up, down, right, left), as in the PC's own
// character set.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/frame.h"

namespace host {

int text_width(std::string_view text, int scale);
void write_text(platform::Frame& frame, std::string_view text, int left, int top, int scale);
// Centred across the picture on row `top`.
void write_centred(platform::Frame& frame, std::string_view text, int top, int scale);
// Each component of the rectangle's pixels times numerator / denominator.
void dim_rect(platform::Frame& frame, int left, int top, int width, int height, int numerator,
              int denominator);
void fill_rect(platform::Frame& frame, int left, int top, int width, int height,
               std::uint32_t pixel);

}  // namespace host
