// The keyboard path alone: raw set-1 bytes go through the keyboard controller and the interrupt
// controller into the game's interrupt 9 handler, one interrupt each. After every byte the input
// flags and the handler's prefix byte must be what the handler's tables say, worked out here
// independently from the byte stream.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "data/sequences.h"
#include "devices/keyboard.h"
#include "devices/sound.h"
#include "platform/pc.h"
#include "shell/reset.h"
#include "video/hardware.h"

namespace {

struct Flags {
    std::uint8_t running = 1, pan_up = 0, pan_down = 0, pan_left = 0, pan_right = 0;
    std::uint8_t move_up = 0, move_down = 0, move_left = 0, move_right = 0, speed_key = 0;
    std::uint8_t action_latch = 0, any_key = 0, ghost_mode = 0, prev_scan = 0;
    const std::int16_t* sound = nullptr;
    bool operator==(const Flags&) const = default;
};

Flags game_flags() {
    using namespace vosk;
    return {running,      pan_up,    pan_down,   pan_left,   pan_right,
            move_up,      move_down, move_left,  move_right, speed_key,
            action_latch, any_key,   ghost_mode, prev_scan,  sound_seq};
}

// The handler's rules, written out as a reference.
void expect_after(Flags& f, std::uint8_t b) {
    const std::uint8_t pressed = (b & 0x80) == 0 ? 1 : 0;
    if (b == 0xE0 || b == 0xE1) {
        f.prev_scan = b;
        f.any_key = 0;
        return;
    }
    const std::uint8_t k = b & 0x7F;
    if (f.prev_scan == 0xE0) {
        if (k == 0x48) f.pan_up = pressed;
        if (k == 0x50) f.pan_down = pressed;
        if (k == 0x4B) f.pan_left = pressed;
        if (k == 0x4D) f.pan_right = pressed;
    } else {
        const std::array<const std::int16_t*, 5> sounds = {
            vosk::seq_caught.data(), vosk::seq_pickup.data(), vosk::seq_level_clear.data(),
            vosk::seq_all_items.data(), vosk::seq_marker.data()};
        if (k == 0x11) f.move_up = pressed;
        if (k == 0x1E) f.move_left = pressed;
        if (k == 0x1F) f.move_down = pressed;
        if (k == 0x20) f.move_right = pressed;
        if (k == 0x2A) f.speed_key = pressed;
        if (!pressed && k == 0x01) f.running = 0;
        if (!pressed && k >= 0x02 && k <= 0x06) f.sound = sounds[k - 0x02];
        if (!pressed && k == 0x31) f.ghost_mode ^= 1;
        if (!pressed && k == 0x39) f.action_latch = 1;
    }
    f.prev_scan = k;
    f.any_key = pressed;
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
            std::fprintf(stderr, "keyboard handler disagrees after byte %zu (0x%02X)\n", i,
                         data[i]);
            std::abort();
        }
    }
    return 0;
}
