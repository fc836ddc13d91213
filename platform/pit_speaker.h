// Channel 2 of the 8253/8254 interval timer and the speaker gate in port 61h.
//
// The timer counts down an input clock of 1193182 Hz; in mode 3 its output is a square wave of
// 1193182 / divisor Hz (divisor 0 counts 65536). Port 61h bit 0 gates the counter and bit 1 lets
// its output through to the speaker, so a tone is heard only with both set. What the speaker does
// is kept as a timeline of changes stamped with display time, which the host turns into sound.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "platform/state_fields.h"

namespace platform {

constexpr std::uint32_t kPitInputHz = 1'193'182;

struct SpeakerChange {
    std::uint64_t time_dots = 0;
    bool sounding = false;
    std::uint32_t divisor = 65536;  // 1..65536: the tone is kPitInputHz / divisor
    bool operator==(const SpeakerChange&) const = default;
};

// What the timer and port 61h hold that a saved state keeps. The speaker's list of changes is not
// in it: that is the host's, taken at every retrace.
struct PitSpeakerState {
    std::uint8_t port61 = 0;
    std::uint8_t mode = 3;
    std::uint8_t access = 3;        // 1 low byte only, 2 high only, 3 low then high
    bool expect_high_byte = false;  // lobyte/hibyte flip-flop
    bool counting = false;          // a full count has been loaded since the last control word
    std::uint16_t pending_low = 0;
    std::uint32_t divisor = 65536;
    bool sounding = false;
    std::uint32_t sounding_divisor = 65536;

    bool operator==(const PitSpeakerState&) const = default;
};

// A divisor of 0 counts 65536, so the counter's divisor is never 0.
inline constexpr auto kPitSpeakerFields = std::tuple{
    field("port61", &PitSpeakerState::port61, "port 61h as last written"),
    field("mode", &PitSpeakerState::mode, "channel 2's mode", Values::range(0, 7)),
    field("access", &PitSpeakerState::access,
          "the access of the control word: 1 low byte, 2 high byte, 3 both", Values::range(1, 3)),
    field("expect_high_byte", &PitSpeakerState::expect_high_byte,
          "the next data byte is the high byte"),
    field("counting", &PitSpeakerState::counting,
          "a full count was loaded since the last control word"),
    field("pending_low", &PitSpeakerState::pending_low, "the low byte of a count so far"),
    field("divisor", &PitSpeakerState::divisor, "the count the channel divides by",
          Values::range(1, 65536)),
    field("sounding", &PitSpeakerState::sounding, "the speaker sounds a tone"),
    field("sounding_divisor", &PitSpeakerState::sounding_divisor, "the divisor the tone sounds at",
          Values::range(1, 65536)),
};
static_assert(values_are_checked(kPitSpeakerFields));

class PitSpeaker {
  public:
    // Ports 42h (channel 2 data), 43h (mode/command) and 61h (system control port B).
    void write_port(std::uint16_t port, std::uint8_t value, std::uint64_t now);
    std::uint8_t read_port(std::uint16_t port, std::uint64_t now);

    bool sounding() const { return state_.sounding; }
    std::uint32_t divisor() const { return state_.divisor; }
    std::uint8_t mode() const { return state_.mode; }

    // Every change of the audible state since the last take, oldest first.
    std::vector<SpeakerChange> take_changes();
    const std::vector<SpeakerChange>& pending_changes() const { return changes_; }

    // check_state says why a state is not one the timer could hold, or nothing. Restoring takes
    // only a checked one and drops the changes not yet taken.
    const PitSpeakerState& save_state() const { return state_; }
    [[nodiscard]] static std::optional<std::string> check_state(const PitSpeakerState& state) {
        return refused_field(state, kPitSpeakerFields);
    }
    void restore_state(const PitSpeakerState& state);

  private:
    void update_output(std::uint64_t now);

    PitSpeakerState state_;
    std::vector<SpeakerChange> changes_;
};

}  // namespace platform
