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
    return {dac_[base], dac_[base + 1], dac_[base + 2]};
}

// The DAC collects red, green and blue and stores the colour as a whole once blue arrives.
void Vga::write_dac_data(std::uint8_t value) {
    dac_pending_[dac_component_] = value & kSixBits;
    if (++dac_component_ < kComponents) return;
    const auto base = static_cast<std::size_t>(dac_write_index_) * kComponents;
    if (!std::equal(dac_pending_.begin(), dac_pending_.end(), dac_.begin() + base)) {
        note_display_change(true);
        std::copy(dac_pending_.begin(), dac_pending_.end(), dac_.begin() + base);
    }
    dac_component_ = 0;
    ++dac_write_index_;  // 8 bits: 255 wraps to 0
}

std::uint8_t Vga::read_dac_data() {
    const auto base = static_cast<std::size_t>(dac_read_index_) * kComponents;
    const std::uint8_t value = dac_[base + dac_read_component_];
    if (++dac_read_component_ == kComponents) {
        dac_read_component_ = 0;
        ++dac_read_index_;
    }
    return value;
}

}  // namespace platform
