#include "host/sdl/window_front_end.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

#include "host/base/errors.h"
#include "host/base/input_file.h"
#include "host/base/stop_request.h"
#include "host/output/screenshot.h"
#include "host/picture/pause_overlay.h"
#include "host/picture/recording_mark.h"
#include "host/sdl/display_lost.h"
#include "host/state/saved_state.h"

namespace host {
namespace {

// SDL's scancodes are the USB HID usages of the keyboard page, the numbers the key table uses.
KeyUsage usage_of(SDL_Scancode scancode) {
    return static_cast<KeyUsage>(scancode);
}

using Clock = PlayerPath::Clock;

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
    return DiskSlots(StateSlots(*folder), ResumeState(*folder));
}

}  // namespace

WindowFrontEnd::WindowFrontEnd(const Options& options, platform::Pc& pc, TimelineMachine& states,
                               KeyRecording* recording, KeyLog watched)
    : pc_(pc),
      settings_(options),
      display_(settings_.for_run()),
      slots_(disk_slots()),
      path_({.machine = states,
             .watched = std::move(watched),
             .timeline = timeline_config(options),
             .slots = slots_ ? &*slots_ : nullptr,
             .recording = recording,
             .read_only = options.read_only,
             .own_keys = window_keys(),
             .on_own_key = [this](FrontEndAction action) { own_key(action); }}),
      inbox_(std::getenv("XDG_RUNTIME_DIR")) {
    if (!settings_.for_run().mute) {
        audio_ = std::make_unique<AudioOutput>();
        pc_.time().set_wait_listener([this](std::uint64_t until_dots) {
            if (path_.sound_on()) audio_->play_ahead(pc_.speaker().pending_changes(), until_dots);
        });
    }
    path_.set_overlay(settings_.for_run().overlay);
    report_lost_display_in_our_voice();
    if (settings_.for_run().resume) path_.offer_resume(Clock::now());
}

WindowFrontEnd::~WindowFrontEnd() {
    // A clip still recording when the window closes is kept.
    stop_recording();
    pc_.time().set_wait_listener(nullptr);
    WindowSettings at_exit = display_.placement();
    at_exit.overlay = path_.overlay_on();
    settings_.save(at_exit);
}

void WindowFrontEnd::handle_key(const SDL_KeyboardEvent& key) {
    path_.key(usage_of(key.keysym.scancode), key.type == SDL_KEYDOWN, key.repeat != 0);
}

void WindowFrontEnd::own_key(FrontEndAction action) {
    switch (action) {
        case FrontEndAction::toggle_fullscreen:
            return display_.toggle_fullscreen();
        case FrontEndAction::save_screenshot:
            return save_screenshot();
        case FrontEndAction::record_clip:
            return toggle_recording();
    }
}

// A clip for sharing: H.264 and AAC, each pixel 2 x 2, so that the colour planes at half size
// keep single pixels apart.
constexpr std::string_view kClipExtension = ".mp4";
constexpr int kClipScale = 2;

void WindowFrontEnd::toggle_recording() {
    if (clip_) return stop_recording();
    try {
        const std::filesystem::path path = new_clip_path(kClipExtension);
        clip_ = std::make_unique<LiveClip>(open_clip({path.string(), kClipScale}), Clock::now());
        clip_path_ = path.string();
        std::fprintf(stderr, "mrvosk: recording a clip to %s (F11 ends it)\n", clip_path_.c_str());
    } catch (const std::runtime_error& error) {
        std::fprintf(stderr, "mrvosk: cannot record a clip: %s\n", error.what());
    }
    display_.invalidate();
}

void WindowFrontEnd::stop_recording() {
    if (!clip_) return;
    try {
        clip_->catch_up(Clock::now());
        clip_->finish();
        std::fprintf(stderr, "mrvosk: clip saved to %s\n", clip_path_.c_str());
    } catch (const RunError& error) {
        std::fprintf(stderr, "mrvosk: %s\n", error.what());
    }
    clip_.reset();
    display_.invalidate();
}

void WindowFrontEnd::show(const platform::Frame& picture, std::uint64_t ahead, bool played,
                          const platform::Frame* machine_frame) {
    if (!clip_) return display_.show(path_.overlaid(picture, ahead));
    const Clock::time_point now = Clock::now();
    if (played && path_.sound_on()) {
        const platform::PitSpeaker& speaker = pc_.speaker();
        clip_->played(machine_frame != nullptr ? *machine_frame : picture, clip_changes_,
                      clip_until_dots_, speaker.sounding(), speaker.divisor(), now);
    } else {
        clip_->shown(picture, now);
    }
    clip_changes_.clear();
    if (const std::optional<std::string> failure = clip_->failure()) {
        std::fprintf(stderr, "mrvosk: the clip stopped: %s\n", failure->c_str());
        clip_.reset();
        display_.invalidate();
        return display_.show(path_.overlaid(picture, ahead));
    }
    // The mark goes on a picture of the window's own, so the display redraws it whole.
    marked_ = with_recording_mark(path_.overlaid(picture, ahead));
    display_.invalidate();
    display_.show(marked_);
}

// The picture on the screen, not the machine's frame: that is already the next retrace's (or,
// with run-ahead, further ahead with this retrace's keys) by the time a key is read.
void WindowFrontEnd::save_screenshot() {
    const platform::Frame* shown = path_.shown_frame();
    try {
        const std::filesystem::path path =
            host::save_screenshot(shown != nullptr ? *shown : pc_.last_frame());
        std::fprintf(stderr, "mrvosk: screenshot saved to %s\n", path.c_str());
    } catch (const RunError& error) {
        std::fprintf(stderr, "mrvosk: %s\n", error.what());
    }
}

void WindowFrontEnd::handle_window_event(const SDL_WindowEvent& window) {
    switch (window.event) {
        case SDL_WINDOWEVENT_FOCUS_LOST:
            return path_.focus_lost();
        // Some window managers only unmap a window they minimize.
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN:
            path_.set_hidden(true);
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_SHOWN:
            path_.set_hidden(false);
            break;
        default:
            break;
    }
    display_.invalidate();
}

// A state file dropped on the window loads at the next input step, as a quick load does (F3 takes
// it back). One read, no more than the largest state; a file that is no state is refused by the
// load, which says why.
void WindowFrontEnd::open_dropped(const char* file) {
    if (file == nullptr) return;
    try {
        std::optional<std::vector<std::uint8_t>> bytes =
            read_at_most(file, "state", kLargestStateFile);
        if (!bytes) {
            std::fprintf(stderr, "mrvosk: cannot load state %s: larger than any state\n",
                         quoted_input(file).c_str());
            return;
        }
        path_.load_state_file(std::move(*bytes));
    } catch (const UsageError& error) {
        std::fprintf(stderr, "mrvosk: %s\n", error.what());
    }
}

void WindowFrontEnd::open_handed_over() {
    if (std::optional<std::vector<std::uint8_t>> bytes = inbox_.take()) {
        path_.load_state_file(std::move(*bytes));
    }
}

void WindowFrontEnd::handle_event(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT:
            // Closing the window keeps where the player was, for the next start to go on from.
            if (settings_.for_run().resume) path_.keep_for_resume();
            throw platform::PowerOff{0};
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            handle_key(event.key);
            break;
        case SDL_WINDOWEVENT:
            handle_window_event(event.window);
            break;
        case SDL_DROPFILE:
            open_dropped(event.drop.file);
            SDL_free(event.drop.file);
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
    constexpr int kStopCheckMilliseconds = 200;
    // The picture is drawn again only when it changes (a key, a note that came or went): the
    // process sleeps meanwhile.
    bool redraw = true;
    std::string note_shown;
    while (stop_request_signal() == 0 &&
           path_.stand_step(Clock::now()).kind == PlayerPath::StandStep::Kind::paused) {
        const auto now = Clock::now();
        if (redraw || path_.note(now) != note_shown) {
            const platform::Frame& frame = picture_now(pc_.last_frame());
            show(path_.hidden() ? paused_picture(frame) : path_.picture(frame, now),
                 picture_ahead(), false);
            note_shown = path_.note(now);
            redraw = false;
        }
        if (clip_) clip_->catch_up(Clock::now());
        open_handed_over();
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, kStopCheckMilliseconds) == 0) continue;
        redraw = true;
        handle_event(event);
    }
    if (audio_) audio_->set_paused(false);
    gamepads_.set_listening(true);
    display_.invalidate();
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

// While rewinding, the frames of the stretch already replayed are shown backwards at the
// display's own pace, each until its frame time is over.
void WindowFrontEnd::stand_still() {
    while (path_.standing_still() && stop_request_signal() == 0) {
        if (!path_.rewinding()) {
            wait_while_paused();
            continue;
        }
        const PlayerPath::StandStep step = path_.stand_step(Clock::now());
        if (step.kind != PlayerPath::StandStep::Kind::rewind_frame) return;
        const Clock::time_point now = Clock::now();
        show(path_.picture(step.frame != nullptr ? *step.frame : pc_.last_frame(), now), 0, false);
        next_rewind_frame_ = std::max(next_rewind_frame_ + kFrameTime, now);
        wait_for_events_until(next_rewind_frame_);
    }
}

void WindowFrontEnd::poll_events() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) handle_event(event);
    path_.pads(gamepads_.read());
    open_handed_over();
}

// The events that came while the machine stood still act in this same retrace.
void WindowFrontEnd::queue_input(std::uint64_t retrace, platform::KeyboardController& keyboard) {
    path_.begin_retrace(retrace, keyboard, pc_.last_frame());
    if (path_.live()) poll_events();
    if (!path_.on_the_way()) next_rewind_frame_ = Clock::now();
    path_.input_step(keyboard, [this] {
        if (stop_request_signal() != 0) return false;
        stand_still();
        return true;
    });
    path_.pace(pc_.time());
}

void WindowFrontEnd::state_loaded(std::uint64_t retrace) {
    path_.arrive(retrace, pc_.last_frame());
    path_.pace(pc_.time());
}

bool WindowFrontEnd::wants_frame(std::uint64_t /*retrace*/) {
    return path_.wants_frame(Clock::now());
}

// The sound is heard only at real time on the timeline being played; when it comes back (after
// a rewind, a seek, another speed) it starts over from the present.
void WindowFrontEnd::play(const std::vector<platform::SpeakerChange>& changes,
                          std::uint64_t until_dots) {
    if (clip_) {
        clip_changes_.insert(clip_changes_.end(), changes.begin(), changes.end());
        clip_until_dots_ = until_dots;
    }
    if (!audio_) return;
    const bool on = path_.sound_on();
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
    if (path_.played()) show(path_.picture(frame, Clock::now()), picture_ahead(), true, &frame);
    path_.end_retrace();
    // A state loaded during a pause: the machine stands still here, at the state's own retrace.
    if (path_.held_at_arrival()) stand_still();
}

}  // namespace host
