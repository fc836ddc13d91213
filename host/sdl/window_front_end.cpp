#include "host/sdl/window_front_end.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>

#include "host/base/errors.h"
#include "host/base/stop_request.h"
#include "host/output/screenshot.h"
#include "host/picture/pause_overlay.h"
#include "host/sdl/display_lost.h"

namespace host {
namespace {

// SDL's scancodes are the USB HID usages of the keyboard page, the numbers the key table uses.
KeyUsage usage_of(SDL_Scancode scancode) {
    return static_cast<KeyUsage>(scancode);
}

using Clock = TimelineHost::Clock;

// Rewinding shows one retrace's frame for as long as the display showed it.
constexpr auto kFrameTime = std::chrono::nanoseconds(
    platform::timeline::kDotsPerFrame * 1'000'000'000 / platform::timeline::kDotClockHz);

TimelineConfig timeline_config(const Options& options) {
    TimelineConfig config;
    // A trace written along must not skip the retraces a seek forward jumps over.
    config.load_ahead = !options.trace_path;
    return config;
}

std::optional<DiskSlots> disk_slots() {
    const auto folder = StateSlots::folder_from_environment();
    if (!folder) return std::nullopt;
    return DiskSlots(StateSlots(*folder));
}

}  // namespace

WindowFrontEnd::WindowFrontEnd(const Options& options, platform::Pc& pc, TimelineMachine& states,
                               KeyRecording* recording, KeyLog watched)
    : pc_(pc),
      settings_(options),
      display_(settings_.for_run()),
      slots_(disk_slots()),
      timeline_(states, std::move(watched), timeline_config(options), slots_ ? &*slots_ : nullptr) {
    if (recording != nullptr) {
        recording_.emplace(*recording);
        timeline_.timeline().set_recording(&*recording_);
    }
    if (!settings_.for_run().mute) {
        audio_ = std::make_unique<AudioOutput>();
        pc_.time().set_wait_listener([this](std::uint64_t until_dots) {
            if (timeline_.sound_on()) {
                audio_->play_ahead(pc_.speaker().pending_changes(), until_dots);
            }
        });
    }
    report_lost_display_in_our_voice();
}

WindowFrontEnd::~WindowFrontEnd() {
    pc_.time().set_wait_listener(nullptr);
    settings_.save(display_.placement());
}

// Game keys reach the machine through the timeline, which logs them (and branches off a
// recording being watched). While rewinding, or once a host key has sent the machine elsewhere
// (a load, a seek, the rewind's end), the game is not where it will go on from: its keys wait
// until it plays, in order, so that a key let go of meanwhile is let go of then.
void WindowFrontEnd::send(const ScanBytes& bytes, bool down) {
    if (bytes.empty()) return;
    if (target_ == nullptr || !timeline_.takes_game_keys() || !keys_for_later_.empty()) {
        keys_for_later_.push_back({bytes, down});
        return;
    }
    timeline_.game_key(bytes, down, *target_);
}

bool WindowFrontEnd::handle_host_key(const SDL_KeyboardEvent& key) {
    const SDL_Scancode code = key.keysym.scancode;
    const auto down = std::find(host_keys_down_.begin(), host_keys_down_.end(), code);
    if (key.type == SDL_KEYUP) {
        if (down == host_keys_down_.end()) return false;
        host_keys_down_.erase(down);
        timeline_.host_key(usage_of(code), false, false, Clock::now());
        return true;
    }
    if (down != host_keys_down_.end()) return true;  // a repeat of a host key
    // Pause acts on the press; its release (some keyboards send none) passes on harmlessly, as
    // the PC keyboard never saw the key go down.
    if (code == SDL_SCANCODE_PAUSE) {
        timeline_.host_key(usage_of(code), true, key.repeat != 0, Clock::now());
        return true;
    }
    const bool alt = (key.keysym.mod & KMOD_ALT) != 0;
    if (timeline_.host_key(usage_of(code), true, key.repeat != 0, Clock::now())) {
        // Taken by the timeline.
    } else if (alt && (code == SDL_SCANCODE_RETURN || code == SDL_SCANCODE_KP_ENTER)) {
        display_.toggle_fullscreen();
    } else if (code == SDL_SCANCODE_F12) {
        save_screenshot();
    } else {
        return false;
    }
    host_keys_down_.push_back(code);
    return true;
}

void WindowFrontEnd::handle_key(const SDL_KeyboardEvent& key) {
    if (handle_host_key(key)) return;
    send_keys_for_later();
    if (key.type == SDL_KEYDOWN) {
        send(keyboard_.press(usage_of(key.keysym.scancode), key.repeat != 0), true);
    } else {
        send(keyboard_.release(usage_of(key.keysym.scancode)), false);
    }
}

void WindowFrontEnd::send_keys_for_later() {
    if (target_ == nullptr || !timeline_.takes_game_keys()) return;
    for (const GameKey& key : std::exchange(keys_for_later_, {})) {
        timeline_.game_key(key.bytes, key.down, *target_);
    }
}

// The pads' controls press and release the keys they stand for, on the same keyboard.
void WindowFrontEnd::send_gamepad_keys() {
    for (const KeyChange& change : gamepads_.read()) {
        send(change.down ? keyboard_.press(change.key, false) : keyboard_.release(change.key),
             change.down);
    }
}

void WindowFrontEnd::save_screenshot() {
    try {
        const std::filesystem::path path = host::save_screenshot(pc_.last_frame());
        std::fprintf(stderr, "mrvosk: screenshot saved to %s\n", path.c_str());
    } catch (const RunError& error) {
        std::fprintf(stderr, "mrvosk: %s\n", error.what());
    }
}

void WindowFrontEnd::handle_window_event(const SDL_WindowEvent& window) {
    switch (window.event) {
        case SDL_WINDOWEVENT_FOCUS_LOST:
            for (const ScanBytes& bytes : keyboard_.release_all()) send(bytes, false);
            for (const SDL_Scancode code : host_keys_down_) {
                timeline_.host_key(usage_of(code), false, false, Clock::now());
            }
            host_keys_down_.clear();
            gamepads_.forget_held();
            return;
        // Some window managers only unmap a window they minimize.
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN:
            minimized_ = true;
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_SHOWN:
            minimized_ = false;
            break;
        default:
            break;
    }
    display_.invalidate();
}

void WindowFrontEnd::handle_event(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT:
            throw platform::PowerOff{0};
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            handle_key(event.key);
            break;
        case SDL_WINDOWEVENT:
            handle_window_event(event.window);
            break;
        default:
            gamepads_.handle_event(event);
            break;
    }
}

// The machine stands still inside this retrace's input step: virtual time does not move, so the
// session's key script knows nothing of the pause, and the paced clock drops the wall-clock time
// that went by (as after any stall) instead of racing to make it up. The process sleeps in
// SDL_WaitEventTimeout meanwhile, waking a few times a second only to see whether a signal
// asked to stop (SDL's wait goes back to sleep after one), which ends the pause and so the run
// at the next retrace. Keys pressed or let go of during the pause reach the game when it goes
// on, in this same retrace.
void WindowFrontEnd::wait_while_paused() {
    gamepads_.set_listening(false);
    if (audio_) audio_->set_paused(true);
    display_.invalidate();
    std::vector<SDL_KeyboardEvent> deferred;
    constexpr int kStopCheckMilliseconds = 200;
    // The picture is drawn again only when it changes (a key, a note that came or went): the
    // process sleeps meanwhile.
    bool redraw = true;
    std::string note_shown;
    while (paused() && stop_request_signal() == 0) {
        const auto now = Clock::now();
        if (redraw || timeline_.note(now) != note_shown) {
            const platform::Frame& frame = pc_.last_frame();
            display_.show(minimized_ ? paused_picture(frame) : timeline_.picture(frame, now));
            note_shown = timeline_.note(now);
            redraw = false;
        }
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, kStopCheckMilliseconds) == 0) continue;
        redraw = true;
        if (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) {
            if (!handle_host_key(event.key)) deferred.push_back(event.key);
        } else {
            handle_event(event);
        }
    }
    if (audio_) audio_->set_paused(false);
    gamepads_.set_listening(true);
    display_.invalidate();
    for (const SDL_KeyboardEvent& key : deferred) handle_key(key);
}

// Waits for the window's events until `until`, handling each as it comes.
void WindowFrontEnd::wait_for_events_until(Clock::time_point until) {
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now());
        SDL_Event event;
        if (left.count() <= 0) {
            while (SDL_PollEvent(&event)) handle_event(event);
            return;
        }
        if (SDL_WaitEventTimeout(&event, static_cast<int>(left.count())) != 0) {
            handle_event(event);
        }
    }
}

// The frames of the stretch already replayed are shown backwards at the display's own pace;
// game keys pressed meanwhile go to the game once it plays on.
bool WindowFrontEnd::rewind_one_frame() {
    const platform::Frame* frame = nullptr;
    if (!timeline_.rewind_step(frame)) return false;
    const Clock::time_point now = Clock::now();
    display_.show(timeline_.picture(frame != nullptr ? *frame : pc_.last_frame(), now));
    next_rewind_frame_ = std::max(next_rewind_frame_ + kFrameTime, now);
    wait_for_events_until(next_rewind_frame_);
    return true;
}

void WindowFrontEnd::hold() {
    while (stop_request_signal() == 0) {
        if (timeline_.rewinding()) {
            if (!rewind_one_frame()) return;
        } else if (paused()) {
            wait_while_paused();
        } else {
            return;
        }
    }
}

// Retraces replayed silently (a seek, a rewind's stretch) and watching as fast as possible run
// unpaced; the player's speed holds back the others.
void WindowFrontEnd::set_pace() {
    const double pace = timeline_.pace();
    const bool fast = pace == 0.0;
    if (pc_.time().fast_forward() != fast) pc_.time().set_fast_forward(fast);
    if (!fast) pc_.time().set_speed(pace);
}

void WindowFrontEnd::queue_input(std::uint64_t retrace, platform::KeyboardController& keyboard) {
    target_ = &keyboard;
    retrace_ = retrace;
    timeline_.begin_retrace(retrace, keyboard, pc_.last_frame());
    if (timeline_.played()) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) handle_event(event);
    }
    if (!timeline_.timeline().on_the_way()) next_rewind_frame_ = Clock::now();
    hold();
    if (timeline_.takes_game_keys()) {
        send_keys_for_later();
        send_gamepad_keys();
        for (const ScanBytes& bytes : timeline_.breaks_of_keys_let_go(keyboard_.held_keys())) {
            send(bytes, false);
        }
    }
    set_pace();
    target_ = nullptr;
}

void WindowFrontEnd::state_loaded(std::uint64_t retrace) {
    timeline_.arrive(retrace, pc_.last_frame());
    set_pace();
}

bool WindowFrontEnd::wants_frame(std::uint64_t /*retrace*/) {
    return timeline_.wants_frame(Clock::now());
}

// The sound is heard only at real time on the timeline being played; when it comes back (after
// a rewind, a seek, another speed) it starts over from the present.
void WindowFrontEnd::play(const std::vector<platform::SpeakerChange>& changes,
                          std::uint64_t until_dots) {
    if (!audio_) return;
    const bool on = timeline_.sound_on();
    if (on && !sound_was_on_) {
        const platform::PitSpeaker& speaker = pc_.speaker();
        audio_->start_over(until_dots, speaker.sounding(), speaker.divisor());
        audio_->play({}, until_dots);
    } else if (on) {
        audio_->play(changes, until_dots);
    }
    sound_was_on_ = on;
}

void WindowFrontEnd::present(const platform::Frame& frame) {
    if (timeline_.played()) display_.show(timeline_.picture(frame, Clock::now()));
    timeline_.end_retrace();
}

}  // namespace host
