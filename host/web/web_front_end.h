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
    WebFrontEnd(platform::Pc& pc, bool paced, std::optional<std::uint64_t> stop_after,
                KeyRecording* recording);

    // From the page's key handlers. Returns whether the key is one the PC keyboard has (the page
    // then keeps the browser from acting on it).
    bool key_event(std::string_view dom_code, bool down, bool repeat);
    // Set-1 bytes from any other source the page has (a gamepad mapping, an on-screen key).
    void queue_scan_code(std::uint8_t byte) { pending_.push_back({{byte}, (byte & 0x80) == 0}); }
    // The state of every connected pad (the page reads the Gamepad API): the controls press and
    // release the keys they stand for, through the window's own table (gamepad.h).
    void gamepads(std::span<const PadState> pads);
    // The page lost the focus: the break of every key still held.
    void release_keys();

    // Hands the latest frame to the page (its pixels only if they changed since the page last got
    // them). False, and nothing handed over, when the last retrace's frame was not composed: it
    // will be at the next retrace.
    bool show_latest();
    // At the end of the run: the last frame composed, and the last retrace's number. (Unpaced,
    // the game's last retraces, on its way out, are not composed.)
    void show_final();
    const RgbaFrame& latest_rgba();

    bool stopped() const { return stopped_; }

    void queue_input(std::uint64_t retrace, platform::KeyboardController& keyboard) override;
    void play(const std::vector<platform::SpeakerChange>& changes,
              std::uint64_t until_dots) override;
    void present(const platform::Frame& frame) override;
    bool wants_frame(std::uint64_t retrace) override;

  private:
    void send(const ScanBytes& bytes, bool down);

    struct PendingKey {
        ScanBytes bytes;
        bool down;
    };

    platform::Pc& pc_;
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
