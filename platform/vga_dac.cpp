// The DAC: 256 colour registers of three 6-bit components behind an index and a data port. Each
// index port also resets the red-green-blue sequence, which steps to the next colour after blue.
#include <algorithm>

#include "platform/vga.h"

namespace platform {

namespace {
constexpr std::uint8_t kSixBits = 0x3F;
constexpr int kComponents = 3;
}  // namespace

std::array<std::uint8_t, 3> Vga::dac_entry(int index) const {
    const auto base = static_cast<std::size_t>(index & 0xFF) * kComponents;
    return {state_.dac[base], state_.dac[base + 1], state_.dac[base + 2]};
}

// The DAC collects red, green and blue and stores the colour as a whole once blue arrives.
void Vga::write_dac_data(std::uint8_t value) {
    state_.dac_pending[state_.dac_write_component] = value & kSixBits;
    if (++state_.dac_write_component < kComponents) return;
    const auto base = static_cast<std::size_t>(state_.dac_write_index) * kComponents;
    if (!std::equal(state_.dac_pending.begin(), state_.dac_pending.end(),
                    state_.dac.begin() + base)) {
        note_display_change(true);
        std::copy(state_.dac_pending.begin(), state_.dac_pending.end(), state_.dac.begin() + base);
    }
    state_.dac_write_component = 0;
    ++state_.dac_write_index;  // 8 bits: 255 wraps to 0
}

std::uint8_t Vga::read_dac_data() {
    const auto base = static_cast<std::size_t>(state_.dac_read_index) * kComponents;
    const std::uint8_t value = state_.dac[base + state_.dac_read_component];
    if (++state_.dac_read_component == kComponents) {
        state_.dac_read_component = 0;
        ++state_.dac_read_index;
    }
    return value;
}

}  // namespace platform
