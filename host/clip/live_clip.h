// A clip of what a window shows and plays, made while the player plays: the F11 recording.
//
// The clip's clock is the display's: one frame every retrace time (125875/1796 a second). While
// the game plays at its own pace, each retrace is one frame, with the sound the speaker made in
// it. Whatever else the window shows (a pause, a rewind running backwards, a seek, another
// speed) goes in as it is seen: the picture on the screen fills each retrace time of the wall
// clock, and the sound, which is off then, is silence. Frame count and sample count stay on the
// same grid, so the sound never drifts from the picture however the player jumps about.
//
// Encoding runs on a thread of its own, so the window holds its 70 Hz; the pictures wait in a
// queue for it. If the encoder cannot keep up for seconds on end, the window waits for it rather
// than drop a frame.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "host/clip/clip_sink.h"
#include "host/sound/speaker_synth.h"
#include "platform/frame.h"
#include "platform/pit_speaker.h"

namespace host {

class LiveClip {
  public:
    using Clock = std::chrono::steady_clock;

    // Starts the encoding thread; the clip's time starts at `now`.
    LiveClip(std::unique_ptr<ClipSink> sink, Clock::time_point now);
    // Without finish(): the clip is abandoned (nothing is left behind).
    ~LiveClip();
    LiveClip(const LiveClip&) = delete;
    LiveClip& operator=(const LiveClip&) = delete;

    // A retrace played at its own pace: the picture shown for it, and the speaker's changes up to
    // `until_dots` (the start of the next retrace's sound). `sounding` and `divisor` are the
    // speaker's state, for a retrace played after a stretch of silence.
    void played(const platform::Frame& shown, const std::vector<platform::SpeakerChange>& changes,
                std::uint64_t until_dots, bool sounding, std::uint32_t divisor,
                Clock::time_point now);
    // The window shows this picture from `now` on, off the played timeline.
    void shown(const platform::Frame& picture, Clock::time_point now);
    // Fills the time since the last picture with it (a pause shows one picture for long).
    void catch_up(Clock::time_point now);
    // Ends the clip: waits for the encoder and puts the file in place. Throws RunError (as
    // ClipSink::finish, or the encoder's first failure).
    void finish();
    // The encoder's failure, once it has failed (the player is told; recording stops).
    std::optional<std::string> failure() const;

    std::uint64_t frames() const { return frames_; }

  private:
    struct Item {
        platform::Frame frame;
        std::vector<std::int16_t> samples;
    };
    void emit(const platform::Frame& frame, std::vector<std::int16_t> samples);
    // Silence for the clip's next frame, on the clip's sample grid.
    std::vector<std::int16_t> silence_for_next_frame() const;
    void encode_items();

    static constexpr std::size_t kMostQueued = 140;  // two seconds of frames

    Clock::time_point anchor_;  // the wall time of frame anchor_frame_
    std::uint64_t anchor_frame_ = 0;
    std::uint64_t frames_ = 0;   // handed to the encoder
    std::uint64_t samples_ = 0;  // the same
    bool playing_ = false;       // the last frame was a played retrace
    platform::Frame last_;       // the picture on the screen
    SpeakerSynth synth_;

    std::unique_ptr<ClipSink> sink_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Item> queue_;
    bool closing_ = false;
    std::optional<std::string> failure_;
    std::thread encoder_;
};

}  // namespace host
