#include "platform/vga.h"

namespace platform {

std::optional<std::string> Vga::check_state(const VgaState& state) {
    if (state.memory.size() != VgaState::kAddresses) return "video memory is not 256 KiB";
    return refused_field(state, kVgaFields);
}

void Vga::restore_state(const VgaState& state) {
    state_ = state;

    // Everything derived from the registers is worked out again.
    decode_memory_paths();
    display_changed_ = true;
    colours_changed_ = true;
    written_ = false;
    written_low_ = 0xFFFF;
    written_high_ = 0;
}

}  // namespace platform
