// Channel 2 of the 8253/8254 interval timer and the speaker gate in port 61h.
//
// The timer counts down an input clock of 1193182 Hz; in mode 3 its output is a square wave of
// 1193182 / divisor Hz (divisor 0 counts 65536). Port 61h bit 0 gates the counter and bit 1 lets
// its output through to the speaker, so a tone is heard only with both set. What the speaker does
// is kept as a timeline of changes stamped with display time, which the host turns into sound.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/machine_state.h"

namespace platform {

constexpr std::uint32_t kPitInputHz = 1'193'182;

struct SpeakerChange {
    std::uint64_t time_dots = 0;
    bool sounding = false;
    std::uint32_t divisor = 65536;  // 1..65536: the tone is kPitInputHz / divisor
    bool operator==(const SpeakerChange&) const = default;
};

class PitSpeaker {
  public:
    // Ports 42h (channel 2 data), 43h (mode/command) and 61h (system control port B).
    void write_port(std::uint16_t port, std::uint8_t value, std::uint64_t now);
    std::uint8_t read_port(std::uint16_t port, std::uint64_t now);

    bool sounding() const { return sounding_; }
    std::uint32_t divisor() const { return divisor_; }
    std::uint8_t mode() const { return mode_; }

    // Every change of the audible state since the last take, oldest first.
    std::vector<SpeakerChange> take_changes();
    const std::vector<SpeakerChange>& pending_changes() const { return changes_; }

    // Restoring drops the changes not yet taken.
    PitSpeakerState save_state() const;
    void restore_state(const PitSpeakerState& state);

  private:
    void update_output(std::uint64_t now);

    std::uint8_t port61_ = 0;
    std::uint8_t mode_ = 3;
    std::uint8_t access_ = 3;        // 1 low byte only, 2 high only, 3 low then high
    bool expect_high_byte_ = false;  // lobyte/hibyte flip-flop
    bool counting_ = false;          // a full count has been loaded since the last control word
    std::uint16_t pending_low_ = 0;
    std::uint32_t divisor_ = 65536;
    bool sounding_ = false;
    std::uint32_t sounding_divisor_ = 65536;
    std::vector<SpeakerChange> changes_;
};

}  // namespace platform
