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
#include <vector>

#include "platform/machine_state.h"

namespace platform {

class KeyboardController {
  public:
    void enqueue(std::uint8_t byte) { queue_.push_back(byte); }
    void enqueue(std::initializer_list<std::uint8_t> bytes) {
        for (std::uint8_t b : bytes) queue_.push_back(b);
    }
    std::size_t queued() const { return queue_.size(); }

    // True when the CPU should be interrupted (given IF is set).
    bool irq_pending() const { return !in_service_ && !masked() && !queue_.empty(); }
    // The CPU acknowledges the IRQ: the next byte becomes readable at port 60h.
    void begin_service();
    bool in_service() const { return in_service_; }

    std::uint8_t read_data() const { return data_; }          // port 60h
    void write_pic_command(std::uint8_t value);               // port 20h
    std::uint8_t read_pic_mask() const { return pic_mask_; }  // port 21h
    void write_pic_mask(std::uint8_t value) { pic_mask_ = value; }

    // The bytes waiting, oldest first, and the last `count` of them (those queued most lately).
    KeyboardState save_state() const;
    void restore_state(const KeyboardState& state);
    std::vector<std::uint8_t> newest(std::size_t count) const;

  private:
    bool masked() const { return (pic_mask_ & 0x02) != 0; }

    std::deque<std::uint8_t> queue_;
    std::uint8_t data_ = 0;
    bool in_service_ = false;
    std::uint8_t pic_mask_ = 0;
};

}  // namespace platform
