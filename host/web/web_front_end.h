// The page's side of a session: keys from the browser into the keyboard controller at the next
// retrace, the picture onto the page's canvas, the speaker into Web Audio, and stop=R.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "host/input/gamepad.h"
#include "host/input/key_recording.h"
#include "host/input/set1_keyboard.h"
#include "host/session/session.h"
#include "host/sound/speaker_synth.h"
#include "host/timeline/timeline_host.h"
#include "host/timeline/timeline_recording.h"
#include "host/web/web_time.h"
#include "platform/frame.h"
#include "platform/pc.h"

namespace host::web {

using RgbaFrame = std::array<std::uint8_t, platform::Frame::kWidth * platform::Frame::kHeight * 4>;

// The canvas takes RGBA; the alpha channel is always opaque, so the picture is exactly the RGB.
void to_rgba(const platform::Frame& frame, RgbaFrame& out);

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

    // What a key is to the page: none the PC keyboard has, a game key, or one of the timeline's
    // (both kept from the browser; the latter never reaches the game).
    enum class KeyKind { none = 0, game = 1, host = 2 };
    // From the page's key handlers.
    KeyKind key_event(std::string_view dom_code, bool down, bool repeat);
    // A state file the player brought (an upload): loaded at the next retrace, as a quick load.
    void load_state_file(std::vector<std::uint8_t> state) { state_file_ = std::move(state); }
    // A key by its key-script name (`Space`, `LShift`, `W`, ...), as the touch controls send
    // them: the same physical key, and so the same bytes, as the keyboard's. False for a name
    // the key scripts do not have.
    bool named_key(std::string_view name, bool down);
    // Set-1 bytes from any other source the page has (a gamepad mapping, an on-screen key).
    void queue_scan_code(std::uint8_t byte);
    // The state of every connected pad (the page reads the Gamepad API): the controls press and
    // release the keys they stand for, through the window's own table (gamepad.h).
    void gamepads(std::span<const PadState> pads);
    // The page lost the focus: the break of every key still held.
    void release_keys();

    // Hands the latest frame to the page (its pixels only if they changed since the page last got
    // them, and when it is due; unpaced, at once). False, and nothing handed over, when the last
    // retrace's frame was not composed: it will be at the next retrace.
    bool show_latest();
    // At the end of the run: the last frame composed, and the last retrace's number. (Unpaced,
    // the game's last retraces, on its way out, are not composed.)
    void show_final();
    const RgbaFrame& latest_rgba();

    bool stopped() const { return stopped_; }

    // A release whose press is queued at this same retrace waits for the next one, and the keys
    // after it with it: the game looks at its keys once a frame, so a press and release that
    // arrived together (a quick tap, two calls in one go) would otherwise go unseen.
    void queue_input(std::uint64_t retrace, platform::KeyboardController& keyboard) override;
    void play(const std::vector<platform::SpeakerChange>& changes,
              std::uint64_t until_dots) override;
    void present(const platform::Frame& frame) override;
    bool wants_frame(std::uint64_t retrace) override;
    void state_loaded(std::uint64_t retrace) override;

  private:
    // The host's keys and the game's are kept apart but act in the order they came.
    using KeyOrder = std::uint64_t;
    struct HostKeyEvent {
        KeyUsage usage;
        bool down;
        bool repeat;
        KeyOrder order;
    };
    // The player's pause and rewind: the machine stands still at its next wait while the page
    // shows frames (PageTime's hold); what to wait, or a negative number to go on.
    double hold_step();
    void take_keys(platform::KeyboardController& keyboard);
    bool takes_game_key(std::size_t pending) const;
    void set_pace();
    void show_picture(const platform::Frame& frame);
    // Which key an event is of, so that its press and its release can be told to belong
    // together: a physical key's usage, or a raw byte's make code above them.
    using KeyIdentity = unsigned;
    static constexpr KeyIdentity kRawByteKeys = 0x10000;

    bool press_or_release(const PhysicalKey& key, bool down, bool repeat);
    void send(KeyIdentity key, const ScanBytes& bytes, bool down);

    struct PendingKey {
        KeyIdentity key;
        ScanBytes bytes;
        bool down;
        KeyOrder order;
    };

    platform::Pc& pc_;
    const PageTime& time_;
    bool paced_;
    std::optional<std::uint64_t> stop_after_;
    bool stopped_ = false;
    Set1Keyboard keyboard_;
    GamepadKeys pads_;
    std::vector<PendingKey> pending_;
    std::vector<HostKeyEvent> host_keys_;
    KeyOrder next_order_ = 0;
    std::optional<std::vector<std::uint8_t>> state_file_;
    TimelineHost timeline_;
    std::optional<TimelineRecordingFile> recording_;
    bool sound_was_on_ = true;
    bool holding_ = false;
    SpeakerSynth synth_;
    std::vector<std::int16_t> samples_;
    RgbaFrame rgba_{};
    std::uint64_t composed_retrace_ = 0;
    bool frame_requested_ = false;
    std::uint64_t shown_version_ = ~std::uint64_t{0};
};

}  // namespace host::web
