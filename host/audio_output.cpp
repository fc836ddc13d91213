#include "host/audio_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace host {
namespace {

constexpr std::uint32_t kSamplesPerMs = SpeakerSynth::kSampleRate / 1000;
constexpr std::uint32_t kTargetQueued = 40 * kSamplesPerMs;
constexpr double kMaxRateAdjust = 0.005;
// After a stall (the window dragged, the process stopped) the queue may hold far too much: start
// afresh rather than play late for seconds.
constexpr std::uint32_t kStaleQueued = 250 * kSamplesPerMs;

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

SDL_AudioDeviceID open_device() {
    const QuietStderr quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return 0;
    SDL_AudioSpec wanted{};
    wanted.freq = static_cast<int>(SpeakerSynth::kSampleRate);
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 1;
    wanted.samples = 480;  // 10 ms per device period
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
    if (device == 0) {
        const std::string reason = SDL_GetError();  // QuitSubSystem may overwrite it
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        SDL_SetError("%s", reason.c_str());
    }
    return device;
}

}  // namespace

AudioOutput::AudioOutput() : device_(open_device()) {
    if (device_ == 0) warn_silent();
}

AudioOutput::~AudioOutput() {
    close_device();
}

void AudioOutput::warn_silent() {
    std::fprintf(stderr, "mrvosk: warning: no sound (%s); playing on silently\n", SDL_GetError());
}

void AudioOutput::close_device() {
    if (device_ == 0) return;
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    device_ = 0;
}

void AudioOutput::play(const std::vector<platform::SpeakerChange>& changes,
                       std::uint64_t until_dots) {
    if (device_ == 0) return;
    synth_.add_changes(changes);
    const std::uint64_t nominal =
        SpeakerSynth::samples_before(until_dots) - SpeakerSynth::samples_before(rendered_until_);
    rendered_until_ = until_dots;

    std::uint32_t queued = SDL_GetQueuedAudioSize(device_) / sizeof(std::int16_t);
    if (queued > kStaleQueued) {
        SDL_ClearQueuedAudio(device_);
        queued = 0;
    }
    if (!started_ || queued == 0) {
        // Lead in with silence so that the next chunks arrive before the device runs dry.
        const std::vector<std::int16_t> lead(kTargetQueued, 0);
        SDL_QueueAudio(device_, lead.data(), lead.size() * sizeof(std::int16_t));
        SDL_PauseAudioDevice(device_, 0);
        started_ = true;
        queued = kTargetQueued;
    }
    // At the target the nominal rate; empty or twice the target, 0.5 % more or fewer samples.
    const double fill = std::clamp(double(queued) / (2.0 * kTargetQueued), 0.0, 1.0);
    const double wanted =
        double(nominal) * (1.0 + kMaxRateAdjust * (1.0 - 2.0 * fill)) + sample_carry_;
    const auto count = static_cast<std::size_t>(wanted);
    sample_carry_ = wanted - double(count);

    chunk_.clear();
    synth_.render_stretched(until_dots, count, chunk_);
    SDL_QueueAudio(device_, chunk_.data(), chunk_.size() * sizeof(std::int16_t));
}

// A paused SDL device still has its thread write silence every period, so for a pause the
// device is closed and the process can sleep; what was still queued (40 ms) is let go. The
// synthesiser keeps its place, so the sound goes on where the game does.
void AudioOutput::set_paused(bool paused) {
    if (paused) {
        closed_for_pause_ = device_ != 0;
        close_device();
    } else if (closed_for_pause_) {
        closed_for_pause_ = false;
        device_ = open_device();
        started_ = false;
        if (device_ == 0) warn_silent();
    }
}

}  // namespace host
