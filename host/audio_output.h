// The speaker on the sound card: the synthesised square wave queued to an SDL audio device.
//
// The machine hands over sound once per retrace (about 14 ms). The device is kept about 40 ms
// ahead; the small difference between the sound card's clock and the wall clock is absorbed by
// rendering each retrace's time into a few more or fewer samples (at most half a percent: a
// pitch change nobody hears), steered by how full the device's queue is.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "host/speaker_synth.h"

namespace host {

class AudioOutput {
  public:
    // Opens the default device; when there is none, warns on stderr and stays silent.
    AudioOutput();
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    void play(const std::vector<platform::SpeakerChange>& changes, std::uint64_t until_dots);
    // The game is paused (the sound stops) or goes on.
    void set_paused(bool paused);

  private:
    void close_device();
    static void warn_silent();

    SDL_AudioDeviceID device_ = 0;
    bool started_ = false;
    bool closed_for_pause_ = false;
    std::uint64_t rendered_until_ = 0;  // dots
    double sample_carry_ = 0.0;         // the fraction of a sample still owed
    SpeakerSynth synth_;
    std::vector<std::int16_t> chunk_;
};

}  // namespace host
