// The game's own keyboard interrupt handler and the byte-wide input flags it keeps.
#pragma once

#include <cstdint>

#include "platform/pc.h"

namespace vosk {

extern std::uint8_t running;
extern std::uint8_t pan_up;
extern std::uint8_t pan_down;
extern std::uint8_t pan_left;
extern std::uint8_t pan_right;
extern std::uint8_t move_up;
extern std::uint8_t move_down;
extern std::uint8_t move_left;
extern std::uint8_t move_right;
extern std::uint8_t speed_key;
extern std::uint8_t action_latch;
extern std::uint8_t any_key;
extern std::uint8_t ghost_mode;
extern std::uint8_t prev_scan;

// The interrupt 9 service routine: one byte from port 60h per interrupt.
void keyboard_handler();

// What goes into the interrupt 9 vector: the machine enters it on IRQ 1 with interrupts disabled,
// and its return is the IRET that enables them again.
void keyboard_interrupt(platform::Pc& pc);

}  // namespace vosk
