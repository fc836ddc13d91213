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
    data_ = queue_.front();
    queue_.pop_front();
    in_service_ = true;
}

// OCW2: a non-specific EOI ends the highest-priority interrupt in service, which here can only be
// IRQ 1; a specific EOI names the level in its low three bits.
void KeyboardController::write_pic_command(std::uint8_t value) {
    if (value == kNonSpecificEoi) in_service_ = false;
    if ((value & kSpecificEoiMask) == kSpecificEoi && (value & 7) == kKeyboardIrq)
        in_service_ = false;
}

KeyboardState KeyboardController::save_state() const {
    return {{queue_.begin(), queue_.end()}, data_, in_service_, pic_mask_};
}

void KeyboardController::restore_state(const KeyboardState& state) {
    queue_.assign(state.queue.begin(), state.queue.end());
    data_ = state.data;
    in_service_ = state.in_service;
    pic_mask_ = state.pic_mask;
}

std::vector<std::uint8_t> KeyboardController::newest(std::size_t count) const {
    return {queue_.end() - static_cast<std::ptrdiff_t>(std::min(count, queue_.size())),
            queue_.end()};
}

}  // namespace platform
