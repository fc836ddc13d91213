// The game's own keyboard interrupt handler and the byte-wide input flags it keeps.
#pragma once

#include <cstdint>

#include "base/state_list.h"
#include "devices/state.h"
#include "video/hardware.h"

namespace vosk {

// The interrupt 9 service routine: one byte from port 60h per interrupt.
void keyboard_handler();

// What goes into the interrupt 9 vector: the machine enters it on IRQ 1 with interrupts disabled,
// and its return is the IRET that enables them again.
void keyboard_interrupt(hw::Machine& pc);

// The interrupt handlers the game has: what a saved interrupt vector may point at.
inline constexpr FunctionTable<hw::InterruptHandler, 1> game_interrupt_handlers{
    {keyboard_interrupt}};

}  // namespace vosk
