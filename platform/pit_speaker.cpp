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
            access_ = access;
            mode_ = (value >> 1) & 7;
            expect_high_byte_ = false;
            // Writing the control word stops the counter (its output goes high) until a new count
            // has been loaded.
            counting_ = false;
            break;
        }
        case kChannel2Data: {
            std::uint16_t count = 0;
            if (access_ == 1) {
                count = value;
            } else if (access_ == 2) {
                count = static_cast<std::uint16_t>(value << 8);
            } else if (!expect_high_byte_) {
                pending_low_ = value;
                expect_high_byte_ = true;
                return;
            } else {
                count = static_cast<std::uint16_t>(pending_low_ | (value << 8));
                expect_high_byte_ = false;
            }
            divisor_ = count == 0 ? 65536 : count;
            counting_ = true;
            break;
        }
        case kPortB:
            port61_ = value;
            break;
        default:
            return;
    }
    update_output(now);
}

std::uint8_t PitSpeaker::read_port(std::uint16_t port, std::uint64_t now) {
    if (port != kPortB) return 0xFF;
    std::uint8_t value = port61_ & 0x0F;
    if ((now / kRefreshPeriodDots) & 1) value |= kRefreshBit;
    const bool gated = (port61_ & kGateBit) != 0;
    // Mode 3 output: high for the first half of each period, low for the second.
    const bool out2_high = !counting_ || !gated || pit_ticks(now) % divisor_ < (divisor_ + 1) / 2;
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
    const bool periodic = (mode_ & 3) == 3 || (mode_ & 3) == 2;
    const bool gated = (port61_ & kGateBit) && (port61_ & kSpeakerDataBit);
    const bool sounding = counting_ && periodic && gated;
    if (sounding == sounding_ && (!sounding || divisor_ == sounding_divisor_)) return;
    sounding_ = sounding;
    if (sounding) sounding_divisor_ = divisor_;
    changes_.push_back({now, sounding, sounding ? divisor_ : sounding_divisor_});
}

PitSpeakerState PitSpeaker::save_state() const {
    return {port61_,      mode_,    access_,   expect_high_byte_, counting_,
            pending_low_, divisor_, sounding_, sounding_divisor_};
}

void PitSpeaker::restore_state(const PitSpeakerState& state) {
    port61_ = state.port61;
    mode_ = state.mode;
    access_ = state.access;
    expect_high_byte_ = state.expect_high_byte;
    counting_ = state.counting;
    pending_low_ = state.pending_low;
    divisor_ = state.divisor;
    sounding_ = state.sounding;
    sounding_divisor_ = state.sounding_divisor;
    changes_.clear();
}

}  // namespace platform
