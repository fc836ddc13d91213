// The 256 colours the VGA BIOS loads into the DAC on a mode 13h set, as 6-bit components.
#pragma once

#include <array>
#include <cstdint>

namespace platform {

using DacColour = std::array<std::uint8_t, 3>;  // red, green, blue, 0..63 each

// Entries 0-15 are the sixteen CGA/EGA colours, 16-31 a grey ramp, 32-247 nine blocks of hue
// wheels (three intensities, three saturations); 248-255 are black.
extern const std::array<DacColour, 256> kBiosPalette;

}  // namespace platform
