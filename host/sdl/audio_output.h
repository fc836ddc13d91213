// The speaker on the sound card: the synthesised square wave handed to an SDL audio device.
//
// Latency is kept short by rendering ahead: whenever the machine is about to wait (for the
// retrace, mostly), nothing can change the speaker before the time it waits for, so the sound up
// to then is rendered at once (play_ahead) instead of at the retrace after it. At each retrace the
// sound rendered so far ends at the present, and what still waits in the queue is the latency
// before the device; it is held at one device period plus a margin by rendering each retrace's
// time into a few more or fewer samples (at most half a percent: a pitch change nobody hears),
// which also absorbs the small difference between the sound card's clock and the wall clock. Far
// more than that (the device started late, the process was stopped) is dropped, not played late.
//
// The device pulls from a queue of our own. When it finds the queue dry because the game is late
// (the process was not scheduled in time), it holds the speaker's tone on for what is missing, and
// the sound after comes that much later instead of after a gap; only when even that cannot be had
// is there an underrun, heard as a gap. Underruns are reported on stderr at exit, and with
// MRVOSK_SOUND_STATS set also the latency and how often the tone was held on.
#pragma once

#include <SDL.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

#include "host/sound/speaker_synth.h"

namespace host {

class AudioOutput {
  public:
    // Opens the default device; when there is none, warns on stderr and stays silent.
    AudioOutput();
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    // At a retrace: the speaker's changes since the last one, and its time.
    void play(const std::vector<platform::SpeakerChange>& changes, std::uint64_t until_dots);
    // Before the machine waits until `until_dots`: the changes so far since the last retrace (the
    // speaker's pending list; those already taken are skipped).
    void play_ahead(const std::vector<platform::SpeakerChange>& pending, std::uint64_t until_dots);
    // The game is paused (the sound stops) or goes on.
    void set_paused(bool paused);
    // The machine's time jumped (a state taken back, a seek) or the sound was off for a while:
    // the sound goes on from `dots` with the speaker as it is now.
    void start_over(std::uint64_t dots, bool sounding, std::uint32_t divisor);

  private:
    // A single-producer, single-consumer ring of samples between us and SDL's audio thread.
    class SampleQueue {
      public:
        std::size_t size() const;
        // Takes what fits; returns how many samples were taken.
        std::size_t push(const std::int16_t* samples, std::size_t count);
        // Returns how many samples it could give.
        std::size_t pop(std::int16_t* out, std::size_t count);
        // Asks the consumer to drop this many samples at its next pop.
        void drop(std::size_t count) { drop_ += count; }
        // Only while no device pulls.
        void clear() {
            read_ = write_.load();
            drop_ = 0;
        }

        static constexpr std::size_t kCapacity = 1 << 14;  // about 340 ms

      private:
        std::array<std::int16_t, kCapacity> ring_{};
        std::atomic<std::size_t> read_{0}, write_{0}, drop_{0};
    };

    void open();
    void close_device();
    static void warn_silent();
    static void pull(void* self, Uint8* stream, int length);
    bool carry_on(std::int16_t* out, std::size_t count);
    void add_changes(std::span<const platform::SpeakerChange> changes);
    void render(std::uint64_t until_dots);
    void steer();
    void report() const;

    SDL_AudioDeviceID device_ = 0;
    std::uint32_t period_ = 0;  // samples the device takes at a time
    std::uint32_t target_ = 0;  // samples queued at a retrace
    bool started_ = false;
    bool closed_for_pause_ = false;
    // The synth, its position and the queue's producer side belong to the main thread, except
    // when the device thread carries the sound on.
    std::mutex synth_mutex_;
    std::vector<std::int16_t> carry_chunk_;  // reserved before the device starts
    std::uint64_t rendered_until_ = 0;       // dots
    double rate_ = 1.0;                      // samples rendered per nominal sample
    double sample_carry_ = 0.0;              // the fraction of a sample still owed
    std::size_t ahead_taken_ = 0;            // pending changes already handed to the synth
    SpeakerSynth synth_;
    std::vector<std::int16_t> chunk_;
    SampleQueue queue_;
    std::atomic<bool> playing_{false};  // the device may count an underrun
    std::uint64_t pulled_ = 0;          // samples the device took (its thread only)
    std::atomic<std::uint32_t> underruns_{0};
    std::atomic<std::uint32_t> carried_on_{0};
    // The queue at the retraces, for the latency report.
    std::uint64_t latency_samples_ = 0, latency_count_ = 0;
    std::uint32_t latency_min_ = UINT32_MAX, latency_max_ = 0;
};

}  // namespace host
