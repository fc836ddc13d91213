#include "host/web/web_front_end.h"

#include <algorithm>

#include "platform/display_timeline.h"

extern "C" {
// page_library.js
void page_present(const std::uint8_t* rgba, double retrace, double due_ms);
void page_audio(const std::int16_t* samples, int count);
void page_wait(double ms);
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

namespace {

using Clock = TimelineHost::Clock;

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
      timeline_(states, std::move(watched), page_timeline(true), &slots) {
    if (recording != nullptr) {
        recording_.emplace(*recording);
        timeline_.timeline().set_recording(&*recording_);
    }
    time.set_hold([this] { return hold_step(); });
}

WebFrontEnd::KeyKind WebFrontEnd::key_event(std::string_view dom_code, bool down, bool repeat) {
    const PhysicalKey* key = find_physical_key(dom_code);
    if (key == nullptr) return KeyKind::none;
    if (host_action_for(key->usage)) {
        host_keys_.push_back({key->usage, down, repeat, next_order_++});
        return KeyKind::host;
    }
    press_or_release(*key, down, repeat);
    return KeyKind::game;
}

// The physical key whose make the name stands for.
bool WebFrontEnd::named_key(std::string_view name, bool down) {
    const std::optional<ScanBytes> make = make_bytes_for_key(name);
    if (!make) return false;
    for (const PhysicalKey& key : physical_keys()) {
        if (make_of(key) == *make) return press_or_release(key, down, false);
    }
    return false;
}

bool WebFrontEnd::press_or_release(const PhysicalKey& key, bool down, bool repeat) {
    send(key.usage, down ? keyboard_.press(key.usage, repeat) : keyboard_.release(key.usage), down);
    return true;
}

void WebFrontEnd::queue_scan_code(std::uint8_t byte) {
    const bool down = (byte & 0x80) == 0;
    send(kRawByteKeys + (byte & 0x7F), {byte}, down);
}

void WebFrontEnd::gamepads(std::span<const PadState> pads) {
    for (const KeyChange& change : pads_.update(pads)) {
        send(change.key,
             change.down ? keyboard_.press(change.key, false) : keyboard_.release(change.key),
             change.down);
    }
}

void WebFrontEnd::release_keys() {
    for (const ScanBytes& bytes : keyboard_.release_all()) send(0, bytes, false);
    pads_.forget();
}

void WebFrontEnd::send(KeyIdentity key, const ScanBytes& bytes, bool down) {
    if (!bytes.empty()) pending_.push_back({key, bytes, down, next_order_++});
}

// The keys since the last retrace act now, in the order they came, as the window's events do: a
// host key acts at once; the game's keys are logged until one has to wait (the machine rewinds,
// a host key sent it elsewhere, or the key's press came in this same retrace), and then every
// game key after it waits as well.
void WebFrontEnd::take_keys(platform::KeyboardController& keyboard) {
    const auto now = Clock::now();
    const std::vector<HostKeyEvent> host_keys = std::exchange(host_keys_, {});
    std::size_t host = 0;
    std::size_t taken = 0;
    bool games_wait = false;
    for (std::size_t game = 0; host < host_keys.size() || game < pending_.size();) {
        const bool host_next =
            game == pending_.size() ||
            (host < host_keys.size() && host_keys[host].order < pending_[game].order);
        if (host_next) {
            const HostKeyEvent& key = host_keys[host++];
            timeline_.host_key(key.usage, key.down, key.repeat, now);
            continue;
        }
        games_wait = games_wait || !takes_game_key(game);
        if (!games_wait) {
            timeline_.game_key(pending_[game].bytes, pending_[game].down, keyboard);
            taken = game + 1;
        }
        ++game;
    }
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(taken));
    if (pending_.empty()) {
        for (const ScanBytes& bytes : timeline_.breaks_of_keys_let_go(keyboard_.held_keys())) {
            timeline_.game_key(bytes, false, keyboard);
        }
    }
    if (state_file_) timeline_.load_state_file(*std::exchange(state_file_, std::nullopt), now);
}

// A release whose press was taken in this same retrace waits for the next one, or the game
// would never see the key down.
bool WebFrontEnd::takes_game_key(std::size_t pending) const {
    if (!timeline_.takes_game_keys()) return false;
    const PendingKey& key = pending_[pending];
    const auto pressed_now = [&](const PendingKey& earlier) {
        return earlier.down && earlier.key == key.key;
    };
    return key.down || std::none_of(pending_.begin(), pending_.begin() + pending, pressed_now);
}

void WebFrontEnd::show_picture(const platform::Frame& frame) {
    to_rgba(timeline_.picture(frame, Clock::now()), rgba_);
    page_present(rgba_.data(), static_cast<double>(pc_.retraces()), 0.0);
    shown_version_ = ~std::uint64_t{0};  // the machine's own frame goes again afterwards
}

// While the player rewinds or pauses the machine stands still at its next wait, and the page
// gets the thread between the pictures. Pause and frame advance are taken there; any other key
// of the timeline lets the machine on to the next retrace, where the keys act (a load, a seek,
// the rewind's end) as in the window.
double WebFrontEnd::hold_step() {
    constexpr double kFrameMs = 1000.0 / 70.086;
    constexpr double kPausedWakeMs = 100.0;
    if (!holding_) return -1.0;
    const auto now = Clock::now();
    while (!host_keys_.empty() && !timeline_.rewinding()) {
        const HostKeyEvent key = host_keys_.front();
        const auto action = host_action_for(key.usage);
        if (action != HostAction::pause && action != HostAction::frame_advance) break;
        timeline_.host_key(key.usage, key.down, key.repeat, now);
        host_keys_.erase(host_keys_.begin());
    }
    const bool go_on =
        !host_keys_.empty() || state_file_.has_value() ||
        (timeline_.rewinding() ? !timeline_.timeline().rewind_frame_ready() : !timeline_.paused());
    if (go_on) {
        holding_ = false;
        return -1.0;
    }
    if (timeline_.rewinding()) {
        const platform::Frame* frame = nullptr;
        timeline_.rewind_step(frame);
        show_picture(frame != nullptr ? *frame : pc_.last_frame());
        return kFrameMs;
    }
    show_picture(pc_.last_frame());
    return kPausedWakeMs;
}

// A machine that is to stand still at its next wait must get to the page's clock there.
void WebFrontEnd::set_pace() {
    const double pace = holding_ ? 1.0 : timeline_.pace();
    const bool fast = pace == 0.0;
    if (pc_.time().fast_forward() != fast) pc_.time().set_fast_forward(fast);
    if (!fast) pc_.time().set_speed(pace);
}

void WebFrontEnd::state_loaded(std::uint64_t retrace) {
    timeline_.arrive(retrace, pc_.last_frame());
    set_pace();
}

// Keys pressed since the last retrace reach the machine now, as a key script's events do.
void WebFrontEnd::queue_input(std::uint64_t retrace, platform::KeyboardController& keyboard) {
    timeline_.begin_retrace(retrace, keyboard, pc_.last_frame());
    if (timeline_.played() || timeline_.rewinding()) take_keys(keyboard);
    if (timeline_.rewinding()) {
        // The stretch's frames are shown while the machine stands still, or it replays the
        // stretch before first (its keyframe is loaded at the end of this retrace).
        const platform::Frame* unused = nullptr;
        if (!timeline_.timeline().rewind_frame_ready()) timeline_.rewind_step(unused);
        holding_ = timeline_.timeline().rewind_frame_ready();
    } else {
        holding_ = timeline_.paused();
    }
    set_pace();
}

void WebFrontEnd::play(const std::vector<platform::SpeakerChange>& changes,
                       std::uint64_t until_dots) {
    if (!paced_) return;  // sound at many times its speed is no use to anyone
    const bool on = timeline_.sound_on();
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
// run here, with that retrace's frame the last one.
void WebFrontEnd::present(const platform::Frame&) {
    timeline_.end_retrace();
    if (stop_after_ && pc_.retraces() >= *stop_after_) {
        stopped_ = true;
        throw platform::PowerOff{0};
    }
}

bool WebFrontEnd::wants_frame(std::uint64_t retrace) {
    const bool wanted = (paced_ && timeline_.wants_frame(Clock::now())) || frame_requested_ ||
                        (stop_after_ && retrace >= *stop_after_);
    if (wanted) composed_retrace_ = retrace;
    return wanted;
}

// With the timeline's notes on it, as the window shows it.
const RgbaFrame& WebFrontEnd::latest_rgba() {
    to_rgba(timeline_.picture(pc_.last_frame(), Clock::now()), rgba_);
    return rgba_;
}

bool WebFrontEnd::show_latest() {
    if (composed_retrace_ != pc_.retraces()) {
        frame_requested_ = true;
        return false;
    }
    frame_requested_ = false;
    // A picture with the timeline's notes on it is new every time.
    const platform::Frame& frame = pc_.last_frame();
    const bool overlaid = &timeline_.picture(frame, Clock::now()) != &frame;
    const bool changed = overlaid || frame.version != shown_version_;
    shown_version_ = overlaid ? ~std::uint64_t{0} : frame.version;
    const double due_ms =
        paced_ ? time_.wall_ms_at(platform::timeline::retrace_start(pc_.retraces())) : 0.0;
    page_present(changed ? latest_rgba().data() : nullptr, static_cast<double>(pc_.retraces()),
                 due_ms);
    return true;
}

void WebFrontEnd::show_final() {
    if (show_latest()) return;
    page_present(latest_rgba().data(), static_cast<double>(pc_.retraces()), 0.0);
}

}  // namespace host::web
