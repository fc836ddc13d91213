#include "devices/sound.h"

#include "data/sequences.h"
#include "video/hardware.h"

namespace vosk {

namespace {

constexpr std::int32_t PIT_INPUT_HZ = 1193180;
constexpr std::uint16_t PIT_CHANNEL2_PORT = 0x42;
constexpr std::uint16_t PIT_MODE_PORT = 0x43;
constexpr std::uint16_t SYSTEM_CONTROL_PORT = 0x61;
// Channel 2, low byte then high byte, mode 3 (square wave), binary counting.
constexpr std::uint8_t PIT_CHANNEL2_SQUARE_WAVE = 0xB6;
// Port 61h bit 0 gates timer 2, bit 1 connects its output to the speaker.
constexpr std::uint8_t SPEAKER_BITS = 0x03;

void play_entry() {
    if (sound_seq == nullptr) return;
    const std::int16_t entry = *sound_seq;
    switch (entry) {
        case SEQ_END:
            speaker_off();
            sound_seq = nullptr;
            return;
        case SEQ_HOLD:
            break;
        case SEQ_SILENCE:
            speaker_off();
            break;
        default:
            speaker_tone(entry);
            break;
    }
    ++sound_seq;
}

}  // namespace

void speaker_tone(std::int16_t frequency) {
    const auto divisor = static_cast<std::uint16_t>(PIT_INPUT_HZ / std::int32_t{frequency});
    hw::outp(PIT_MODE_PORT, PIT_CHANNEL2_SQUARE_WAVE);
    hw::outp(PIT_CHANNEL2_PORT, static_cast<std::uint8_t>(divisor & 0xFF));
    hw::outp(PIT_CHANNEL2_PORT, static_cast<std::uint8_t>(divisor >> 8));
    const std::uint8_t control = hw::inp(SYSTEM_CONTROL_PORT);
    // The gate is opened only when it is not open already; a sounding speaker's port is left alone.
    if ((control & SPEAKER_BITS) != SPEAKER_BITS) {
        hw::outp(SYSTEM_CONTROL_PORT, static_cast<std::uint8_t>(control | SPEAKER_BITS));
    }
}

void speaker_off() {
    const std::uint8_t control = hw::inp(SYSTEM_CONTROL_PORT);
    hw::outp(SYSTEM_CONTROL_PORT, static_cast<std::uint8_t>(control & ~SPEAKER_BITS));
}

// The keyboard interrupt starts a sequence by storing sound_seq, and every port access of the step
// is a point where it can come in. So the step runs with interrupts masked: reading the entry and
// then advancing or nulling the pointer cannot straddle a new start, which would skip the new
// sequence's first entry or end it unheard. A key that arrives meanwhile waits in the controller
// and is taken at the sti; its sequence then plays from entry 0 at the next step. That costs the
// keyboard at most five port accesses of latency, and the handler stays a plain pointer store.
void sound_step() {
    hw::disable_interrupts();
    play_entry();
    hw::enable_interrupts();
}

const char* sound_seq_name() {
    const auto place = sound_sequences.place_of(sound_seq);
    return place ? place->part->name : nullptr;
}

int sound_seq_index() {
    const auto place = sound_sequences.place_of(sound_seq);
    return place ? static_cast<int>(place->index) : -1;
}

}  // namespace vosk
