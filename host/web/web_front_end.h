// The page's side of a session: the browser's keys, pads and focus into the player's path
// (host/player/), which turns them into keys at retraces and works the timeline; the picture onto
// the page's canvas, the speaker into Web Audio, and stop=R.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/input/gamepad.h"
#include "host/input/key_recording.h"
#include "host/player/player_path.h"
#include "host/session/session.h"
#include "host/sound/speaker_synth.h"
#include "host/timeline/timeline_host.h"
#include "host/web/web_time.h"
#include "platform/frame.h"
#include "platform/pc.h"

namespace host::web {

using RgbaFrame = std::array<std::uint8_t, platform::Frame::kWidth * platform::Frame::kHeight * 4>;

// The canvas takes RGBA; the alpha channel is always opaque, so the picture is exactly the RGB.
void to_rgba(const platform::Frame& frame, RgbaFrame& out);
// The overlay (the frame counter and the keys held) as a layer of its own over the picture: the
// pixels `overlaid` changed from `picture` opaque, every other one clear. The page shows it on a
// canvas over the picture's, so that the picture saved (F9) and recorded (Record) has none of it.
void to_overlay_layer(const platform::Frame& picture, const platform::Frame& overlaid,
                      RgbaFrame& out);

class WebFrontEnd final : public FrontEnd {
  public:
    // `recording` (the session's --record file) gets every live key as it reaches the machine.
    // Paced, every frame is shown; unpaced, only those the page is there to see.
    // Paced, each picture goes to the page with the time it is due on the page's clock.
    // The timeline (host/timeline/timeline_host.h) works on `states` with the quick-save slots in
    // `slots`; `watched` is a recording to watch (keys= while paced).
    WebFrontEnd(platform::Pc& pc, PageTime& time, bool paced,
                std::optional<std::uint64_t> stop_after, KeyRecording* recording,
                TimelineMachine& states, SlotStore& slots, KeyLog watched);

    // From the page's key handlers: what the key is to the path (a key the PC keyboard lacks, a
    // game key, or one of the timeline's; the page keeps the last two from the browser).
    KeyRole key_event(std::string_view dom_code, bool down, bool repeat);
    // A state file the player brought (an upload): loaded at the next retrace, as a quick load.
    void load_state_file(std::vector<std::uint8_t> state) {
        path_.load_state_file(std::move(state));
    }
    // The page's prompt to replay another version's state, answered.
    void accept_offer() { path_.accept_offer(); }
    // A key by its key-script name (`Space`, `LShift`, `W`, ...), as the touch controls send
    // them: the same physical key, and so the same bytes, as the keyboard's. False for a name
    // the key scripts do not have.
    bool named_key(std::string_view name, bool down);
    // Set-1 bytes from any other source the page has (a gamepad mapping, an on-screen key).
    void queue_scan_code(std::uint8_t byte) { path_.raw_byte(byte); }
    // The state of every connected pad (the page reads the Gamepad API): the controls press and
    // release the keys they stand for, through the window's own table (gamepad.h).
    void gamepads(std::span<const PadState> pads) { path_.pads(pads); }
    // The page goes out of sight: where the player is, kept for the next visit (false when
    // nothing was); at the start, the note that offers what the last visit kept.
    bool keep_for_resume() { return path_.keep_for_resume(); }
    void offer_resume() { path_.offer_resume(PlayerPath::Clock::now()); }
    // The page lost the focus: the break of every key still held.
    void release_keys() { path_.focus_lost(); }
    // The frame counter and the keys held over the picture (overlay=1, the Overlay button).
    void set_overlay(bool on);

    // Hands the latest frame to the page (its pixels only if they changed since the page last got
    // them, and when it is due; unpaced, at once). False, and nothing handed over, when the last
    // retrace's frame was not composed: it will be at the next retrace.
    bool show_latest();
    // At the end of the run: the last frame composed, and the last retrace's number. (Unpaced,
    // the game's last retraces, on its way out, are not composed.)
    void show_final();

    bool stopped() const { return stopped_; }

    void queue_input(std::uint64_t retrace, platform::KeyboardController& keyboard) override;
    void play(const std::vector<platform::SpeakerChange>& changes,
              std::uint64_t until_dots) override;
    void present(const platform::Frame& frame) override;
    bool wants_frame(std::uint64_t retrace) override;
    bool plays(std::uint64_t /*retrace*/) override { return path_.played(); }
    void state_loaded(std::uint64_t retrace) override;

  private:
    // The player's pause and rewind: the machine stands still at its next wait while the page
    // shows frames (PageTime's hold); what to wait, or a negative number to go on.
    double hold_step();
    // `ahead`: the retraces the frame is ahead of the game's (run-ahead).
    void show_picture(const platform::Frame& frame, std::uint64_t ahead);
    // The host's picture of `frame` to the page, with the overlay's layer when it is on, and the
    // game's own picture when the host drew on it (what F9 saves).
    void hand_over(const platform::Frame& frame, const platform::Frame& picture,
                   std::uint64_t ahead, double due_ms);
    // The page's Overlay button follows Insert.
    void tell_overlay();
    // The page's Pause button follows the player's pause, however it came (a key, a state
    // loaded while paused, the touch control).
    void tell_paused();
    // The page shows its prompt while the timeline offers a replay (TimelineHost::offer).
    void tell_offer();

    platform::Pc& pc_;
    const PageTime& time_;
    bool paced_;
    std::optional<std::uint64_t> stop_after_;
    bool stopped_ = false;
    PlayerPath path_;
    bool sound_was_on_ = true;
    SpeakerSynth synth_;
    std::vector<std::int16_t> samples_;
    RgbaFrame rgba_{};
    RgbaFrame layer_{};
    RgbaFrame plain_{};
    bool overlay_told_ = false;
    bool paused_told_ = false;
    std::uint64_t composed_retrace_ = 0;
    bool frame_requested_ = false;
    std::string offer_told_;
    std::uint64_t shown_version_ = ~std::uint64_t{0};
    const platform::Frame* shown_frame_ =
        nullptr;  // whose version that is: the run-ahead's has its own
};

}  // namespace host::web
