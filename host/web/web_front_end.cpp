#include "host/web/web_front_end.h"

#include <algorithm>

#include "platform/display_timeline.h"

extern "C" {
// page_library.js
// `layer`: the overlay's (to_overlay_layer), null while it is off. `plain`: the game's picture
// under the notes, the bar and the pause's dimming, null when `rgba` has none of them.
void page_present(const std::uint8_t* rgba, const std::uint8_t* layer, const std::uint8_t* plain,
                  double retrace, double due_ms);
// The overlay went on or off (Insert): the page's button follows.
void page_overlay_shown(int on);
// The player's pause began or ended (Pause, or the touch control): the page's button follows.
void page_paused(int on);
void page_audio(const std::int16_t* samples, int count);
void page_wait(double ms);
// The timeline offers to replay another version's state ("" once it no longer does).
void page_offer(const char* text);
}

namespace host::web {

void to_rgba(const platform::Frame& frame, RgbaFrame& out) {
    for (std::size_t i = 0; i < frame.pixels.size(); ++i) {
        const std::uint32_t p = frame.pixels[i];
        out[i * 4 + 0] = static_cast<std::uint8_t>(p >> 16);
        out[i * 4 + 1] = static_cast<std::uint8_t>(p >> 8);
        out[i * 4 + 2] = static_cast<std::uint8_t>(p);
        out[i * 4 + 3] = 0xFF;
    }
}

void to_overlay_layer(const platform::Frame& picture, const platform::Frame& overlaid,
                      RgbaFrame& out) {
    for (std::size_t i = 0; i < overlaid.pixels.size(); ++i) {
        const std::uint32_t p = overlaid.pixels[i];
        const bool drawn = p != picture.pixels[i];
        out[i * 4 + 0] = drawn ? static_cast<std::uint8_t>(p >> 16) : 0;
        out[i * 4 + 1] = drawn ? static_cast<std::uint8_t>(p >> 8) : 0;
        out[i * 4 + 2] = drawn ? static_cast<std::uint8_t>(p) : 0;
        out[i * 4 + 3] = drawn ? 0xFF : 0;
    }
}

namespace {

using Clock = PlayerPath::Clock;

TimelineConfig page_timeline(bool traced) {
    TimelineConfig config;
    config.load_ahead = !traced;
    return config;
}

}  // namespace

WebFrontEnd::WebFrontEnd(platform::Pc& pc, PageTime& time, bool paced,
                         std::optional<std::uint64_t> stop_after, KeyRecording* recording,
                         TimelineMachine& states, SlotStore& slots, KeyLog watched)
    : pc_(pc),
      time_(time),
      paced_(paced),
      stop_after_(stop_after),
      path_({.machine = states,
             .watched = std::move(watched),
             .timeline = page_timeline(true),
             .slots = &slots,
             .recording = recording}) {
    time.set_hold([this] { return hold_step(); });
}

KeyRole WebFrontEnd::key_event(std::string_view dom_code, bool down, bool repeat) {
    const PhysicalKey* key = find_physical_key(dom_code);
    if (key == nullptr) return KeyRole::none;
    return path_.key(key->usage, down, repeat);
}

// The physical key whose make the name stands for.
bool WebFrontEnd::named_key(std::string_view name, bool down) {
    const std::optional<ScanBytes> make = make_bytes_for_key(name);
    if (!make) return false;
    for (const PhysicalKey& key : physical_keys()) {
        if (make_of(key) == *make) return path_.key(key.usage, down, false) != KeyRole::none;
    }
    return false;
}

void WebFrontEnd::tell_offer() {
    std::string offer = path_.offer(Clock::now());
    if (offer == offer_told_) return;
    offer_told_ = std::move(offer);
    page_offer(offer_told_.c_str());
}

void WebFrontEnd::set_overlay(bool on) {
    path_.set_overlay(on);
    overlay_told_ = on;
}

void WebFrontEnd::tell_overlay() {
    if (path_.overlay_on() == overlay_told_) return;
    overlay_told_ = path_.overlay_on();
    page_overlay_shown(overlay_told_ ? 1 : 0);
}

void WebFrontEnd::tell_paused() {
    const bool paused = path_.player_paused();
    if (paused == paused_told_) return;
    paused_told_ = paused;
    page_paused(paused ? 1 : 0);
}

void WebFrontEnd::hand_over(const platform::Frame& frame, const platform::Frame& picture,
                            std::uint64_t ahead, double due_ms) {
    to_rgba(picture, rgba_);
    const std::uint8_t* layer = nullptr;
    if (path_.overlay_on()) {
        to_overlay_layer(picture, path_.overlaid(picture, ahead), layer_);
        layer = layer_.data();
    }
    const std::uint8_t* plain = nullptr;
    if (&picture != &frame) {
        to_rgba(frame, plain_);
        plain = plain_.data();
    }
    page_present(rgba_.data(), layer, plain, static_cast<double>(pc_.retraces()), due_ms);
}

void WebFrontEnd::show_picture(const platform::Frame& frame, std::uint64_t ahead) {
    tell_offer();
    tell_overlay();
    tell_paused();
    hand_over(frame, path_.picture(frame, Clock::now()), ahead, 0.0);
    shown_version_ = ~std::uint64_t{0};  // the machine's own frame goes again afterwards
}

// While the player rewinds or pauses the machine stands still at its next wait, and the page
// gets the thread between the pictures. Pause and frame advance are taken there; any other key
// of the timeline lets the machine on to the next retrace, where the keys act (a load, a seek,
// the rewind's end).
double WebFrontEnd::hold_step() {
    constexpr double kFrameMs = 1000.0 / 70.086;
    constexpr double kPausedWakeMs = 100.0;
    if (!path_.standing_still()) return -1.0;
    const PlayerPath::StandStep step = path_.stand_step(Clock::now());
    switch (step.kind) {
        case PlayerPath::StandStep::Kind::go_on:
            return -1.0;
        case PlayerPath::StandStep::Kind::rewind_frame:
            show_picture(step.frame != nullptr ? *step.frame : pc_.last_frame(), 0);
            return kFrameMs;
        case PlayerPath::StandStep::Kind::paused:
            break;
    }
    const platform::Frame& frame = picture_now(pc_.last_frame());
    show_picture(frame, picture_ahead());
    return kPausedWakeMs;
}

void WebFrontEnd::state_loaded(std::uint64_t retrace) {
    path_.arrive(retrace, pc_.last_frame());
    path_.pace(pc_.time());
}

// Keys pressed since the last retrace reach the machine now, as a key script's events do. A
// machine that is to stand still at its next wait gets to the page's clock there.
void WebFrontEnd::queue_input(std::uint64_t retrace, platform::KeyboardController& keyboard) {
    path_.begin_retrace(retrace, keyboard, pc_.last_frame());
    path_.take_input(keyboard, Clock::now());
    path_.pace(pc_.time());
}

void WebFrontEnd::play(const std::vector<platform::SpeakerChange>& changes,
                       std::uint64_t until_dots) {
    if (!paced_) return;  // sound at many times its speed is no use to anyone
    const bool on = path_.sound_on();
    if (on && !sound_was_on_) {
        // Back from a rewind, a seek or another speed: the sound goes on from the present.
        const platform::PitSpeaker& speaker = pc_.speaker();
        SpeakerSynth::State state;
        state.pending = {{until_dots, speaker.sounding(), speaker.divisor()}};
        state.next_sample = SpeakerSynth::samples_before(until_dots);
        state.stretched_end = until_dots;
        synth_.restore_state(state);
    }
    sound_was_on_ = on;
    if (!on) return;
    synth_.add_changes(changes);
    samples_.clear();
    synth_.render_until(until_dots, samples_);
    if (!samples_.empty()) page_audio(samples_.data(), static_cast<int>(samples_.size()));
}

// The frame is drawn when the thread goes back to the browser (show_latest); stop=R ends the
// run here, with that retrace's frame the last one. The retrace a frame advance let through
// pauses again here, at real time to the machine's next wait.
void WebFrontEnd::present(const platform::Frame&) {
    path_.end_retrace();
    if (path_.standing_still()) path_.pace(pc_.time());
    if (stop_after_ && pc_.retraces() >= *stop_after_) {
        stopped_ = true;
        throw platform::PowerOff{0};
    }
}

bool WebFrontEnd::wants_frame(std::uint64_t retrace) {
    const bool wanted = (paced_ && path_.wants_frame(Clock::now())) || frame_requested_ ||
                        (stop_after_ && retrace >= *stop_after_);
    if (wanted) composed_retrace_ = retrace;
    return wanted;
}

bool WebFrontEnd::show_latest() {
    if (composed_retrace_ != pc_.retraces()) {
        frame_requested_ = true;
        return false;
    }
    frame_requested_ = false;
    tell_offer();
    tell_overlay();
    tell_paused();
    // A picture with the timeline's notes or the overlay on it is new every time.
    const platform::Frame& frame = picture_now(pc_.last_frame());
    const platform::Frame& picture = path_.picture(frame, Clock::now());
    const bool drawn_on = &picture != &frame || path_.overlay_on();
    const bool changed = drawn_on || &frame != shown_frame_ || frame.version != shown_version_;
    shown_version_ = drawn_on ? ~std::uint64_t{0} : frame.version;
    shown_frame_ = &frame;
    const double due_ms =
        paced_ ? time_.wall_ms_at(platform::timeline::retrace_start(pc_.retraces())) : 0.0;
    if (changed) {
        hand_over(frame, picture, picture_ahead(), due_ms);
    } else {
        page_present(nullptr, nullptr, nullptr, static_cast<double>(pc_.retraces()), due_ms);
    }
    return true;
}

// With the timeline's notes on it, as the window shows it.
void WebFrontEnd::show_final() {
    if (show_latest()) return;
    const platform::Frame& frame = picture_now(pc_.last_frame());
    hand_over(frame, path_.picture(frame, Clock::now()), picture_ahead(), 0.0);
}

}  // namespace host::web
