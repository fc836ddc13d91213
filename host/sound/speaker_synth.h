// Turns the speaker's timeline of changes into 48 kHz PCM: the PIT's square wave, band-limited
// so high tones do not alias, with its phase kept across pitch changes and a short ramp when the
// speaker switches on or off, so neither makes a click.
//
// Sample n stands for display time n * 25175000 / 48000 dots; a change takes effect from the
// first sample at or after its time stamp. Rendering depends on nothing but the changes, so a
// headless run's sound is the same on every run.
#pragma once

#include <cstdint>
#include <deque>
#include <span>
#include <vector>

#include "platform/pit_speaker.h"

namespace host {

class SpeakerSynth {
  public:
    static constexpr std::uint32_t kSampleRate = 48'000;
    // Peak of the square wave in 16-bit PCM: loud enough, with headroom for the band-limiting.
    static constexpr double kAmplitude = 8'000.0;
    // Samples over which the speaker fades in or out (about 0.7 ms).
    static constexpr int kRampSamples = 32;
    // Above this the cone barely moves and a sampled square wave is only aliases: treat as off.
    static constexpr double kHighestToneHz = 15'000.0;

    void add_changes(std::span<const platform::SpeakerChange> changes);
    // Appends every sample that stands for a time before `dots`.
    void render_until(std::uint64_t dots, std::vector<std::int16_t>& out);
    // Leaves the synthesizer as render_until would, without making the samples: a session that
    // keeps states but writes no WAV follows its sound this way, for a fraction of the cost.
    void advance_until(std::uint64_t dots);
    // For a sound card whose clock runs a little apart from the machine's: appends `count`
    // samples spread evenly over the time from the previous call to `dots`. The pitch stays that
    // of 48 kHz, so a count off the nominal one by a fraction of a percent is not heard.
    void render_stretched(std::uint64_t dots, std::size_t count, std::vector<std::int16_t>& out);

    // Number of samples that stand for times before `dots`.
    static std::uint64_t samples_before(std::uint64_t dots);

    // Everything the next sample depends on, for a saved state: a run that takes it back goes
    // on with the very samples the saving run would have made.
    struct State {
        std::vector<platform::SpeakerChange> pending;
        bool sounding = false;
        double phase_increment = 0.0;
        double phase = 0.0;
        double level = 0.0;
        std::uint64_t next_sample = 0;
        std::uint64_t stretched_end = 0;
        bool operator==(const State&) const = default;
    };
    State save_state() const;
    void restore_state(const State& state);

  private:
    // Applies, oldest first, the pending changes for which `due(time_dots)` holds.
    template <typename Due>
    void apply_changes(Due due);
    double next_value();
    // The envelope's and the phase's step of one sample; returns the level, 0 for silence.
    double step();

    std::deque<platform::SpeakerChange> pending_;
    bool sounding_ = false;
    double phase_increment_ = 0.0;     // cycles per sample
    double phase_ = 0.0;               // 0..1, first half high
    double level_ = 0.0;               // envelope 0..1
    std::uint64_t next_sample_ = 0;    // render_until's position on the fixed grid
    std::uint64_t stretched_end_ = 0;  // render_stretched's position in dots
};

}  // namespace host
