#include "platform/pit_speaker.h"

#include "platform/display_timeline.h"
#include "platform/exact_scale.h"

namespace platform {

namespace {

constexpr std::uint16_t kChannel2Data = 0x42;
constexpr std::uint16_t kModeCommand = 0x43;
constexpr std::uint16_t kPortB = 0x61;

constexpr std::uint8_t kGateBit = 0x01;         // port 61h bit 0: timer 2 gate
constexpr std::uint8_t kSpeakerDataBit = 0x02;  // port 61h bit 1: speaker data enable
constexpr std::uint8_t kRefreshBit = 0x10;      // port 61h bit 4: toggles with DRAM refresh
constexpr std::uint8_t kOut2Bit = 0x20;         // port 61h bit 5: timer 2 output

// The refresh request toggles every 15.085 us on an AT.
constexpr std::uint64_t kRefreshPeriodDots = 380;

std::uint64_t pit_ticks(std::uint64_t dots) {
    return scale_exactly<kPitInputHz, timeline::kDotClockHz>(dots);
}

}  // namespace

void PitSpeaker::write_port(std::uint16_t port, std::uint8_t value, std::uint64_t now) {
    switch (port) {
        case kModeCommand: {
            // Bits 7-6 select the counter; only channel 2 reaches the speaker. Access 0 is a latch
            // command, which changes no mode.
            const std::uint8_t channel = value >> 6;
            const std::uint8_t access = (value >> 4) & 3;
            if (channel != 2 || access == 0) return;
            state_.access = access;
            state_.mode = (value >> 1) & 7;
            state_.expect_high_byte = false;
            // Writing the control word stops the counter (its output goes high) until a new count
            // has been loaded.
            state_.counting = false;
            break;
        }
        case kChannel2Data: {
            std::uint16_t count = 0;
            if (state_.access == 1) {
                count = value;
            } else if (state_.access == 2) {
                count = static_cast<std::uint16_t>(value << 8);
            } else if (!state_.expect_high_byte) {
                state_.pending_low = value;
                state_.expect_high_byte = true;
                return;
            } else {
                count = static_cast<std::uint16_t>(state_.pending_low | (value << 8));
                state_.expect_high_byte = false;
            }
            state_.divisor = count == 0 ? 65536 : count;
            state_.counting = true;
            break;
        }
        case kPortB:
            state_.port61 = value;
            break;
        default:
            return;
    }
    update_output(now);
}

std::uint8_t PitSpeaker::read_port(std::uint16_t port, std::uint64_t now) {
    if (port != kPortB) return 0xFF;
    std::uint8_t value = state_.port61 & 0x0F;
    if ((now / kRefreshPeriodDots) & 1) value |= kRefreshBit;
    const bool gated = (state_.port61 & kGateBit) != 0;
    // Mode 3 output: high for the first half of each period, low for the second.
    const bool out2_high =
        !state_.counting || !gated || pit_ticks(now) % state_.divisor < (state_.divisor + 1) / 2;
    if (out2_high) value |= kOut2Bit;
    return value;
}

std::vector<SpeakerChange> PitSpeaker::take_changes() {
    std::vector<SpeakerChange> taken;
    taken.swap(changes_);
    return taken;
}

// A tone is heard only while the counter runs a periodic mode (3, or its alias 7, and the
// rate generator 2/6), its gate is open and its output is let through to the speaker.
void PitSpeaker::update_output(std::uint64_t now) {
    const bool periodic = (state_.mode & 3) == 3 || (state_.mode & 3) == 2;
    const bool gated = (state_.port61 & kGateBit) && (state_.port61 & kSpeakerDataBit);
    const bool sounding = state_.counting && periodic && gated;
    if (sounding == state_.sounding && (!sounding || state_.divisor == state_.sounding_divisor))
        return;
    state_.sounding = sounding;
    if (sounding) state_.sounding_divisor = state_.divisor;
    changes_.push_back({now, sounding, sounding ? state_.divisor : state_.sounding_divisor});
}

void PitSpeaker::restore_state(const PitSpeakerState& state) {
    state_ = state;
    changes_.clear();
}

}  // namespace platform
