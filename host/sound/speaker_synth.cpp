#include "host/sound/speaker_synth.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "platform/display_timeline.h"

// The same samples on every CPU, by construction: every step below is an IEEE double operation
// rounded once (+, -, *, /, fmod and lround are exact or correctly rounded by the standard), so
// nothing may round twice or not at all. The build turns off contracting a multiply and an add
// into one fused instruction, and on 32-bit x86 does the arithmetic in SSE2 rather than in the
// x87's 80-bit registers; this stops a build that would still keep extra precision.
static_assert(FLT_EVAL_METHOD == 0,
              "the synthesis needs double arithmetic without extra precision");

namespace host {
namespace {

using platform::timeline::kDotClockHz;

// Computed here rather than in the platform, so that it is compiled with the flags above.
double tone_hz(std::uint32_t divisor) {
    return static_cast<double>(platform::kPitInputHz) / divisor;
}

// The correction a band-limited step needs around a discontinuity at phase 0 (polyBLEP): it
// replaces the ideal jump by a two-sample polynomial, which removes most of the aliasing.
double band_limited_step(double t, double dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

// The first sample whose time is at or after `dots`.
std::uint64_t first_sample_at(std::uint64_t dots) {
    return (dots * SpeakerSynth::kSampleRate + kDotClockHz - 1) / kDotClockHz;
}

std::int16_t to_pcm(double value) {
    return static_cast<std::int16_t>(std::lround(value * SpeakerSynth::kAmplitude));
}

}  // namespace

std::uint64_t SpeakerSynth::samples_before(std::uint64_t dots) {
    return first_sample_at(dots);
}

SpeakerSynth::State SpeakerSynth::save_state() const {
    return {{pending_.begin(), pending_.end()},
            sounding_,
            phase_increment_,
            phase_,
            level_,
            next_sample_,
            stretched_end_};
}

void SpeakerSynth::restore_state(const State& state) {
    pending_.assign(state.pending.begin(), state.pending.end());
    sounding_ = state.sounding;
    phase_increment_ = state.phase_increment;
    phase_ = state.phase;
    level_ = state.level;
    next_sample_ = state.next_sample;
    stretched_end_ = state.stretched_end;
}

void SpeakerSynth::add_changes(std::span<const platform::SpeakerChange> changes) {
    pending_.insert(pending_.end(), changes.begin(), changes.end());
}

double SpeakerSynth::next_value() {
    const double phase = phase_;
    const double level = step();
    if (level == 0.0) return 0.0;
    const double dt = phase_increment_;
    double value = phase < 0.5 ? 1.0 : -1.0;
    value += band_limited_step(phase, dt);
    value -= band_limited_step(std::fmod(phase + 0.5, 1.0), dt);
    return value * level;
}

double SpeakerSynth::step() {
    const double target = sounding_ ? 1.0 : 0.0;
    const double ramp = 1.0 / kRampSamples;
    if (level_ < target) level_ = std::min(target, level_ + ramp);
    if (level_ > target) level_ = std::max(target, level_ - ramp);
    if (level_ == 0.0) return 0.0;
    phase_ += phase_increment_;
    if (phase_ >= 1.0) phase_ -= 1.0;
    return level_;
}

template <typename Due>
void SpeakerSynth::apply_changes(Due due) {
    while (!pending_.empty() && due(pending_.front().time_dots)) {
        const platform::SpeakerChange& change = pending_.front();
        const double hz = tone_hz(change.divisor);
        sounding_ = change.sounding && hz <= kHighestToneHz;
        if (sounding_) phase_increment_ = hz / kSampleRate;
        pending_.pop_front();
    }
}

void SpeakerSynth::render_until(std::uint64_t dots, std::vector<std::int16_t>& out) {
    const std::uint64_t end = first_sample_at(dots);
    for (; next_sample_ < end; ++next_sample_) {
        apply_changes([this](std::uint64_t t) { return first_sample_at(t) <= next_sample_; });
        out.push_back(to_pcm(next_value()));
    }
}

// Silence that lasts until the next change moves nothing, so it is skipped whole.
void SpeakerSynth::advance_until(std::uint64_t dots) {
    const std::uint64_t end = first_sample_at(dots);
    while (next_sample_ < end) {
        apply_changes([this](std::uint64_t t) { return first_sample_at(t) <= next_sample_; });
        if (!sounding_ && level_ == 0.0) {
            const std::uint64_t next_change =
                pending_.empty() ? end : first_sample_at(pending_.front().time_dots);
            next_sample_ = std::max(next_sample_ + 1, std::min(end, next_change));
            continue;
        }
        step();
        ++next_sample_;
    }
}

void SpeakerSynth::render_stretched(std::uint64_t dots, std::size_t count,
                                    std::vector<std::int16_t>& out) {
    const std::uint64_t start = std::min(stretched_end_, dots);
    for (std::size_t k = 0; k < count; ++k) {
        const std::uint64_t at = start + (dots - start) * k / count;
        apply_changes([at](std::uint64_t t) { return t <= at; });
        out.push_back(to_pcm(next_value()));
    }
    stretched_end_ = dots;
}

}  // namespace host
