#include "platform/keyboard_controller.h"

#include <algorithm>

namespace platform {

namespace {
constexpr std::uint8_t kNonSpecificEoi = 0x20;
constexpr std::uint8_t kSpecificEoiMask = 0xE0;
constexpr std::uint8_t kSpecificEoi = 0x60;
constexpr std::uint8_t kKeyboardIrq = 1;
}  // namespace

void KeyboardController::begin_service() {
    state_.data = state_.queue.front();
    state_.queue.pop_front();
    state_.in_service = true;
}

// OCW2: a non-specific EOI ends the highest-priority interrupt in service, which here can only be
// IRQ 1; a specific EOI names the level in its low three bits.
void KeyboardController::write_pic_command(std::uint8_t value) {
    if (value == kNonSpecificEoi) state_.in_service = false;
    if ((value & kSpecificEoiMask) == kSpecificEoi && (value & 7) == kKeyboardIrq)
        state_.in_service = false;
}

std::vector<std::uint8_t> KeyboardController::newest(std::size_t count) const {
    return {state_.queue.end() - static_cast<std::ptrdiff_t>(std::min(count, state_.queue.size())),
            state_.queue.end()};
}

}  // namespace platform
