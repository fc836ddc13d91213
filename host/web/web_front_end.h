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
    WebFrontEnd(platform::Pc& pc, const PageTime& time, bool paced,
                std::optional<std::uint64_t> stop_after, KeyRecording* recording);

    // From the page's key handlers. Returns whether the key is one the PC keyboard has (the page
    // then keeps the browser from acting on it).
    bool key_event(std::string_view dom_code, bool down, bool repeat);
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

  private:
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
    };

    platform::Pc& pc_;
    const PageTime& time_;
    bool paced_;
    std::optional<std::uint64_t> stop_after_;
    bool stopped_ = false;
    Set1Keyboard keyboard_;
    GamepadKeys pads_;
    std::vector<PendingKey> pending_;
    KeyRecording* recording_;
    SpeakerSynth synth_;
    std::vector<std::int16_t> samples_;
    RgbaFrame rgba_{};
    std::uint64_t composed_retrace_ = 0;
    bool frame_requested_ = false;
    std::uint64_t shown_version_ = ~std::uint64_t{0};
};

}  // namespace host::web
