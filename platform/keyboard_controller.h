// The 8042 keyboard controller's output side and the master 8259 interrupt controller, as far as
// IRQ 1 goes.
//
// Scan-code bytes wait in a queue. When the PIC has no IRQ 1 in service (and it is not masked),
// the next byte moves into the data register (port 60h) and IRQ 1 is raised; the CPU takes it
// when interrupts are enabled. Only the end-of-interrupt command (port 20h) lets the next byte
// come, so a handler sees exactly one byte per interrupt.
#pragma once

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "platform/state_fields.h"

namespace platform {

// What the two controllers hold that a saved state keeps.
struct KeyboardState {
    std::deque<std::uint8_t> queue;  // the bytes waiting, oldest first
    std::uint8_t data = 0;
    bool in_service = false;
    std::uint8_t pic_mask = 0;

    bool operator==(const KeyboardState&) const = default;
};

// A host queues a few bytes a retrace; far more waiting than a state could take back is not a
// state a run left.
inline constexpr std::int64_t kLongestKeyboardQueue = 65536;
inline constexpr auto kKeyboardFields = std::tuple{
    field("queue", &KeyboardState::queue, "the scan-code bytes waiting, oldest first",
          Values::range(0, kLongestKeyboardQueue)),
    field("data", &KeyboardState::data, "the data register, port 60h"),
    field("in_service", &KeyboardState::in_service, "IRQ 1 is in service"),
    field("pic_mask", &KeyboardState::pic_mask, "the interrupt controller's mask, port 21h"),
};
static_assert(values_are_checked(kKeyboardFields));

class KeyboardController {
  public:
    void enqueue(std::uint8_t byte) { state_.queue.push_back(byte); }
    void enqueue(std::initializer_list<std::uint8_t> bytes) {
        for (std::uint8_t b : bytes) state_.queue.push_back(b);
    }
    std::size_t queued() const { return state_.queue.size(); }

    // True when the CPU should be interrupted (given IF is set).
    bool irq_pending() const { return !state_.in_service && !masked() && !state_.queue.empty(); }
    // The CPU acknowledges the IRQ: the next byte becomes readable at port 60h.
    void begin_service();
    bool in_service() const { return state_.in_service; }

    std::uint8_t read_data() const { return state_.data; }          // port 60h
    void write_pic_command(std::uint8_t value);                     // port 20h
    std::uint8_t read_pic_mask() const { return state_.pic_mask; }  // port 21h
    void write_pic_mask(std::uint8_t value) { state_.pic_mask = value; }

    // check_state says why a state is not one the controllers could hold, or nothing.
    const KeyboardState& save_state() const { return state_; }
    [[nodiscard]] static std::optional<std::string> check_state(const KeyboardState& state) {
        return refused_field(state, kKeyboardFields);
    }
    void restore_state(const KeyboardState& state) { state_ = state; }
    // The last `count` bytes waiting (those queued most lately).
    std::vector<std::uint8_t> newest(std::size_t count) const;

  private:
    bool masked() const { return (state_.pic_mask & 0x02) != 0; }

    KeyboardState state_;
};

}  // namespace platform
