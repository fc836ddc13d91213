// What the machine holds that a program could ever see again, as plain data: the machine's own
// part, which Pc keeps and works on, and the whole of it with its devices' parts and the time,
// which is what a saved state keeps. Caches (a device's colour table, change tracking, decoded
// memory paths, the time of the next retrace) are not in here; a device rebuilds them when it
// takes a state.
#pragma once

#include <array>
#include <cstdint>
#include <tuple>

#include "platform/keyboard_controller.h"
#include "platform/pit_speaker.h"
#include "platform/state_fields.h"
#include "platform/vga_state.h"

namespace platform {

class Pc;
// What an interrupt vector holds. The real thing is a segment:offset far pointer; here it is the
// entry point of a handler, which is all a program ever does with it (save, install, restore).
using InterruptHandler = void (*)(Pc&);

struct MachineState {
    std::uint64_t retraces = 0;  // begun since power-on
    std::int64_t calendar_base = 0;
    bool interrupt_flag = true;
    bool in_handler = false;
    // Busy-wait detection for the input status register: two reads in a row that see the same
    // retrace bit mean the program is polling for an edge, so the machine may sleep until it.
    bool last_call_was_status_read = false;
    bool last_status_retrace_bit = false;
    std::array<InterruptHandler, 256> vectors{};

    bool operator==(const MachineState&) const = default;
};

// The whole machine between two platform calls. The time is the time source's.
struct PcState : MachineState {
    std::uint64_t now_dots = 0;
    VgaState vga;
    PitSpeakerState speaker;
    KeyboardState keyboard;

    bool operator==(const PcState&) const = default;
};

// The calendar at power-on is added to the seconds since; a quarter of the range keeps the sum
// far from overflow for any run.
inline constexpr std::int64_t kCalendarLimit = INT64_MAX / 4;
inline constexpr auto kMachineFields = std::tuple{
    field<PcState>("now_dots", &PcState::now_dots,
                   "the time since power-on, in dots of the 25.175 MHz dot clock"),
    field<PcState>("retraces", &MachineState::retraces,
                   "the vertical retraces begun, which must be those of the time"),
    field<PcState>("calendar_base", &MachineState::calendar_base,
                   "the calendar seconds at power-on",
                   Values::range(-kCalendarLimit, kCalendarLimit)),
    field<PcState>("interrupt_flag", &MachineState::interrupt_flag, "the CPU's interrupt flag"),
    field<PcState>("in_handler", &MachineState::in_handler, "in an interrupt handler"),
    field<PcState>("last_call_was_status_read", &MachineState::last_call_was_status_read,
                   "the last call was an input-status read"),
    field<PcState>("last_status_retrace_bit", &MachineState::last_status_retrace_bit,
                   "the retrace bit that read saw"),
    field<PcState>("vectors", &MachineState::vectors,
                   "the 256 interrupt vectors, a byte each by what they hold"),
};
static_assert(values_are_checked(kMachineFields));

}  // namespace platform
