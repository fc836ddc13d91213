#include "host/sdl/audio_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

namespace host {
namespace {

constexpr std::uint32_t kSamplesPerMs = SpeakerSynth::kSampleRate / 1000;
// The device takes 5 ms at a time (a whole number of milliseconds suits drivers that sleep); the
// queue at a retrace holds that and a margin for the main thread waking late on a busy machine.
constexpr std::uint16_t kDevicePeriod = 240;
constexpr std::uint32_t kMargin = 5 * kSamplesPerMs;
// A device that starts takes a few periods at once to fill its own buffer, which may find the
// queue short; a gap then is at the very start, in the lead-in's silence, and is not counted.
constexpr std::uint64_t kStartUpSamples = SpeakerSynth::kSampleRate / 2;
constexpr double kMaxRateAdjust = 0.005;

// The sound libraries under SDL (ALSA's in particular) print their own diagnostics on stderr
// while SDL looks for a device; the outcome is reported in one line of ours instead.
class QuietStderr {
  public:
    QuietStderr() {
        std::fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, STDERR_FILENO);
            close(null);
        }
    }
    ~QuietStderr() {
        std::fflush(stderr);
        if (saved_ < 0) return;
        dup2(saved_, STDERR_FILENO);
        close(saved_);
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

  private:
    int saved_ = -1;
};

SDL_AudioDeviceID open_device(SDL_AudioCallback pull, void* self, std::uint32_t* period) {
    const QuietStderr quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return 0;
    SDL_AudioSpec wanted{};
    wanted.freq = static_cast<int>(SpeakerSynth::kSampleRate);
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 1;
    wanted.samples = kDevicePeriod;
    wanted.callback = pull;
    wanted.userdata = self;
    SDL_AudioSpec obtained{};
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (device == 0) {
        const std::string reason = SDL_GetError();  // QuitSubSystem may overwrite it
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        SDL_SetError("%s", reason.c_str());
    }
    // Without format changes allowed, SDL converts to what we asked for and may leave the rest.
    *period = obtained.samples != 0 ? obtained.samples : wanted.samples;
    return device;
}

double milliseconds(double samples) {
    return samples / kSamplesPerMs;
}

}  // namespace

std::size_t AudioOutput::SampleQueue::size() const {
    return write_.load(std::memory_order_acquire) - read_.load(std::memory_order_acquire);
}

std::size_t AudioOutput::SampleQueue::push(const std::int16_t* samples, std::size_t count) {
    const std::size_t write = write_.load(std::memory_order_relaxed);
    const std::size_t read = read_.load(std::memory_order_acquire);
    count = std::min(count, kCapacity - (write - read));
    for (std::size_t i = 0; i < count; ++i) ring_[(write + i) % kCapacity] = samples[i];
    write_.store(write + count, std::memory_order_release);
    return count;
}

std::size_t AudioOutput::SampleQueue::pop(std::int16_t* out, std::size_t count) {
    std::size_t read = read_.load(std::memory_order_relaxed);
    const std::size_t write = write_.load(std::memory_order_acquire);
    read += std::min(drop_.exchange(0), write - read);
    count = std::min(count, write - read);
    for (std::size_t i = 0; i < count; ++i) out[i] = ring_[(read + i) % kCapacity];
    read_.store(read + count, std::memory_order_release);
    return count;
}

AudioOutput::AudioOutput() {
    open();
}

AudioOutput::~AudioOutput() {
    if (device_ == 0 && !closed_for_pause_) return;
    close_device();
    report();
}

void AudioOutput::open() {
    device_ = open_device(&AudioOutput::pull, this, &period_);
    if (device_ == 0) warn_silent();
    target_ = period_ + kMargin;
    started_ = false;
    pulled_ = 0;
}

void AudioOutput::warn_silent() {
    std::fprintf(stderr, "mrvosk: warning: no sound (%s); playing on silently\n", SDL_GetError());
}

void AudioOutput::close_device() {
    if (device_ == 0) return;
    playing_ = false;
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    device_ = 0;
}

// A paused SDL device still has its thread write silence every period, so for a pause the
// device is closed and the process can sleep; what was still queued (some 10 ms) is let go. The
// synthesiser keeps its place, so the sound goes on where the game does.
void AudioOutput::set_paused(bool paused) {
    if (paused) {
        closed_for_pause_ = device_ != 0;
        close_device();
    } else if (closed_for_pause_) {
        closed_for_pause_ = false;
        queue_.clear();
        open();
    }
}

void AudioOutput::start_over(std::uint64_t dots, bool sounding, std::uint32_t divisor) {
    const std::lock_guard lock(synth_mutex_);
    SpeakerSynth::State state;
    state.pending = {{dots, sounding, divisor}};
    state.next_sample = SpeakerSynth::samples_before(dots);
    state.stretched_end = dots;
    synth_.restore_state(state);
    rendered_until_ = dots;
    sample_carry_ = 0.0;
    ahead_taken_ = 0;
}

// SDL's audio thread, whenever the device wants more: what the queue has; when the game is late
// with the rest, the speaker's tone held on; silence only if even that cannot be had.
void AudioOutput::pull(void* self, Uint8* stream, int length) {
    auto& output = *static_cast<AudioOutput*>(self);
    auto* samples = reinterpret_cast<std::int16_t*>(stream);
    const std::size_t wanted = static_cast<std::size_t>(length) / sizeof(std::int16_t);
    const std::size_t got = output.queue_.pop(samples, wanted);
    const bool started_up = output.pulled_ >= kStartUpSamples;
    output.pulled_ += wanted;
    if (got == wanted) return;
    const bool playing = output.playing_.load(std::memory_order_relaxed);
    if (playing && output.carry_on(samples + got, wanted - got)) {
        if (started_up) ++output.carried_on_;
        return;
    }
    std::fill(samples + got, samples + wanted, std::int16_t{0});
    if (started_up && playing) ++output.underruns_;
}

// Nothing is known of the speaker past what was rendered, but it keeps its state until the game
// changes it: the tone is held on for the missing samples, and everything after comes that much
// later instead of after a gap (the steering then wins the time back, half a percent at a time).
// Held, not rendered ahead: ahead, the game's next changes would land late against the sound
// around them, and the queue would stay short. The main thread holds the lock only while it
// renders a chunk.
bool AudioOutput::carry_on(std::int16_t* out, std::size_t count) {
    if (count > carry_chunk_.capacity()) return false;
    const std::lock_guard lock(synth_mutex_);
    carry_chunk_.clear();
    synth_.render_stretched(rendered_until_, count, carry_chunk_);
    std::copy(carry_chunk_.begin(), carry_chunk_.end(), out);
    return true;
}

// Rendering and queueing under the synth's lock, so that the device's carrying on cannot come in
// between and put later sound before earlier.
void AudioOutput::render(std::uint64_t until_dots) {
    const std::lock_guard lock(synth_mutex_);
    if (until_dots <= rendered_until_) return;
    const std::uint64_t nominal =
        SpeakerSynth::samples_before(until_dots) - SpeakerSynth::samples_before(rendered_until_);
    rendered_until_ = until_dots;
    const double wanted = double(nominal) * rate_ + sample_carry_;
    const auto count = static_cast<std::size_t>(wanted);
    sample_carry_ = wanted - double(count);
    chunk_.clear();
    synth_.render_stretched(until_dots, count, chunk_);
    queue_.push(chunk_.data(), chunk_.size());
}

void AudioOutput::play_ahead(const std::vector<platform::SpeakerChange>& pending,
                             std::uint64_t until_dots) {
    if (device_ == 0) return;
    add_changes(std::span(pending).subspan(ahead_taken_));
    ahead_taken_ = pending.size();
    render(until_dots);
}

void AudioOutput::play(const std::vector<platform::SpeakerChange>& changes,
                       std::uint64_t until_dots) {
    if (device_ == 0) return;
    play_ahead(changes, until_dots);
    ahead_taken_ = 0;  // the retrace's changes are all in; the next retrace starts a new list
    steer();
}

void AudioOutput::add_changes(std::span<const platform::SpeakerChange> changes) {
    if (changes.empty()) return;
    const std::lock_guard lock(synth_mutex_);
    synth_.add_changes(changes);
}

// At a retrace the sound rendered ends at the present, so the queue is the time a change still
// waits before the device takes it.
void AudioOutput::steer() {
    std::size_t queued = queue_.size();
    if (!started_) {
        carry_chunk_.reserve(SampleQueue::kCapacity);
        // Lead in with silence so that the next sound arrives before the device runs dry. Later
        // the device carries the sound on by itself when the queue runs dry.
        const std::vector<std::int16_t> lead(queued < target_ ? target_ - queued : 0, 0);
        queued += queue_.push(lead.data(), lead.size());
        SDL_PauseAudioDevice(device_, 0);
        started_ = true;
        playing_ = true;
    } else if (queued > 2 * target_) {
        queue_.drop(queued - target_);
        queued = target_;
    }
    // At the target the nominal rate; empty or twice the target, 0.5 % more or fewer samples.
    const double fill = std::clamp(double(queued) / (2.0 * target_), 0.0, 1.0);
    rate_ = 1.0 + kMaxRateAdjust * (1.0 - 2.0 * fill);
    const auto latency = static_cast<std::uint32_t>(queued + period_);
    latency_samples_ += latency;
    ++latency_count_;
    latency_min_ = std::min(latency_min_, latency);
    latency_max_ = std::max(latency_max_, latency);
}

void AudioOutput::report() const {
    const std::uint32_t underruns = underruns_.load();
    if (underruns > 0) {
        std::fprintf(stderr, "mrvosk: sound: %u underruns (the sound card ran dry)\n", underruns);
    }
    if (std::getenv("MRVOSK_SOUND_STATS") == nullptr || latency_count_ == 0) return;
    std::fprintf(stderr,
                 "mrvosk: sound: latency up to the device %.1f ms on average (%.1f to %.1f: the "
                 "queue and one device period of %u samples), %u underruns, %u times the tone was "
                 "held on while the game was late\n",
                 milliseconds(double(latency_samples_) / double(latency_count_)),
                 milliseconds(latency_min_), milliseconds(latency_max_), period_, underruns,
                 carried_on_.load());
}

}  // namespace host
