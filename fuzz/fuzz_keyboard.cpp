// The keyboard path alone: raw set-1 bytes go through the keyboard controller and the interrupt
// controller into the game's interrupt 9 handler, one interrupt each. After every byte the input
// flags and the handler's prefix byte must be what the handler's tables say, worked out here
// independently from the byte stream.
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

#include "data/sequences.h"
#include "devices/keyboard.h"
#include "devices/sound.h"
#include "fuzz/fuzz_failure.h"
#include "platform/pc.h"
#include "shell/reset.h"
#include "video/hardware.h"

namespace {

using vosk::InputFlag;

// The input flags (starting from their load values), the prefix byte and the sound pointer.
struct Flags {
    std::array<std::uint8_t, vosk::INPUT_FLAG_COUNT> input = vosk::input_flag_loads;
    std::uint8_t prev_scan = 0;
    const std::int16_t* sound = nullptr;
    std::uint8_t& operator[](InputFlag flag) { return input[vosk::flag_place(flag)]; }
    bool operator==(const Flags&) const = default;
};

Flags game_flags() {
    Flags flags;
    for (std::size_t i = 0; i < vosk::INPUT_FLAG_COUNT; ++i) flags.input[i] = *vosk::input_flags[i];
    flags.prev_scan = vosk::prev_scan;
    flags.sound = vosk::sound_seq;
    return flags;
}

// The handler's rules, written out as a reference.
void expect_after(Flags& f, std::uint8_t b) {
    const std::uint8_t pressed = (b & 0x80) == 0 ? 1 : 0;
    if (b == 0xE0 || b == 0xE1) {
        f.prev_scan = b;
        f[InputFlag::any_key] = 0;
        return;
    }
    const std::uint8_t k = b & 0x7F;
    if (f.prev_scan == 0xE0) {
        if (k == 0x48) f[InputFlag::pan_up] = pressed;
        if (k == 0x50) f[InputFlag::pan_down] = pressed;
        if (k == 0x4B) f[InputFlag::pan_left] = pressed;
        if (k == 0x4D) f[InputFlag::pan_right] = pressed;
    } else {
        const std::array<const std::int16_t*, 5> sounds = {
            vosk::seq_caught.data(), vosk::seq_pickup.data(), vosk::seq_level_clear.data(),
            vosk::seq_all_items.data(), vosk::seq_marker.data()};
        if (k == 0x11) f[InputFlag::move_up] = pressed;
        if (k == 0x1E) f[InputFlag::move_left] = pressed;
        if (k == 0x1F) f[InputFlag::move_down] = pressed;
        if (k == 0x20) f[InputFlag::move_right] = pressed;
        if (k == 0x2A) f[InputFlag::speed_key] = pressed;
        if (!pressed && k == 0x01) f[InputFlag::running] = 0;
        if (!pressed && k >= 0x02 && k <= 0x06) f.sound = sounds[k - 0x02];
        if (!pressed && k == 0x31) f[InputFlag::ghost_mode] ^= 1;
        if (!pressed && k == 0x39) f[InputFlag::action_latch] = 1;
    }
    f.prev_scan = k;
    f[InputFlag::any_key] = pressed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vosk::reset_to_load_state();
    static platform::Pc* pc = [] {
        auto* machine = new platform::Pc();
        machine->set_frame_filter([](std::uint64_t) { return false; });
        return machine;
    }();
    vosk::hw::bind_machine(*pc);
    pc->dos_set_vector(9, vosk::keyboard_interrupt);
    Flags expected;
    for (std::size_t i = 0; i < size; ++i) {
        pc->keyboard().enqueue(data[i]);
        // Any bus cycle lets the waiting interrupt in; reading the PIC's mask is one.
        pc->in(0x21);
        expect_after(expected, data[i]);
        if (pc->keyboard().queued() != 0 || !(game_flags() == expected)) {
            char byte[8];
            std::snprintf(byte, sizeof byte, "0x%02X", data[i]);
            vosk_fuzz::finding("the keyboard handler disagrees after byte " + std::to_string(i) +
                               " (" + byte + ")");
        }
    }
    return 0;
}
