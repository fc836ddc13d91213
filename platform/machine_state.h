// Everything a device holds that a program could ever see again, as plain data: what a saved state
// keeps of the machine. Caches of a device (the VGA's colour table, its change tracking, the
// checked memory-path modes) are not in here; a device rebuilds them when it takes a state.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace platform {

class Pc;
// What an interrupt vector holds. The real thing is a segment:offset far pointer; here it is the
// entry point of a handler, which is all a program ever does with it (save, install, restore).
using InterruptHandler = void (*)(Pc&);

struct VgaState {
    static constexpr std::size_t kMemoryBytes = 65536 * 4;

    std::uint8_t mode = 3;
    // Address by address, the byte of plane 0, 1, 2 and 3.
    std::vector<std::uint8_t> memory = std::vector<std::uint8_t>(kMemoryBytes);
    std::array<std::uint8_t, 4> latches{};

    std::array<std::uint8_t, 8> sequencer{};
    std::uint8_t sequencer_index = 0;
    std::array<std::uint8_t, 16> graphics{};
    std::uint8_t graphics_index = 0;
    std::array<std::uint8_t, 32> crtc{};
    std::uint8_t crtc_index = 0;
    std::array<std::uint8_t, 32> attribute{};
    std::uint8_t attribute_index = 0;
    bool attribute_flipflop_data = false;
    std::uint8_t misc_output = 0;

    std::array<std::uint8_t, 768> dac{};
    std::uint8_t dac_write_index = 0;
    std::uint8_t dac_read_index = 0;
    std::uint8_t dac_write_component = 0;  // 0..2
    std::uint8_t dac_read_component = 0;   // 0..2
    std::array<std::uint8_t, 3> dac_pending{};
    bool dac_reading = false;
    std::uint8_t dac_pel_mask = 0;

    std::uint16_t latched_start = 0;
    std::uint8_t latched_panning = 0;

    bool operator==(const VgaState&) const = default;
};

// The timer's channel 2 and port 61h. The speaker's list of changes is not here: it is the
// host's, taken at every retrace.
struct PitSpeakerState {
    std::uint8_t port61 = 0;
    std::uint8_t mode = 3;
    std::uint8_t access = 3;  // 1..3
    bool expect_high_byte = false;
    bool counting = false;
    std::uint16_t pending_low = 0;
    std::uint32_t divisor = 65536;  // 1..65536
    bool sounding = false;
    std::uint32_t sounding_divisor = 65536;  // 1..65536

    bool operator==(const PitSpeakerState&) const = default;
};

struct KeyboardState {
    std::vector<std::uint8_t> queue;
    std::uint8_t data = 0;
    bool in_service = false;
    std::uint8_t pic_mask = 0;

    bool operator==(const KeyboardState&) const = default;
};

struct PcState {
    std::uint64_t now_dots = 0;
    std::uint64_t retraces = 0;
    std::int64_t calendar_base = 0;
    bool interrupt_flag = true;
    bool in_handler = false;
    bool last_call_was_status_read = false;
    bool last_status_retrace_bit = false;
    std::array<InterruptHandler, 256> vectors{};
    VgaState vga;
    PitSpeakerState speaker;
    KeyboardState keyboard;

    bool operator==(const PcState&) const = default;
};

}  // namespace platform
