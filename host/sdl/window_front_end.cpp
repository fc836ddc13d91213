#include "host/sdl/window_front_end.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "host/core/errors.h"
#include "host/core/stop_request.h"
#include "host/output/screenshot.h"
#include "host/picture/pause_overlay.h"
#include "host/sdl/display_lost.h"

namespace host {
namespace {

// SDL's scancodes are the USB HID usages of the keyboard page, the numbers the key table uses.
KeyUsage usage_of(SDL_Scancode scancode) {
    return static_cast<KeyUsage>(scancode);
}

}  // namespace

WindowFrontEnd::WindowFrontEnd(const Options& options, platform::Pc& pc, KeyRecording* recording)
    : pc_(pc), settings_(options), display_(settings_.for_run()), recording_(recording) {
    if (!settings_.for_run().mute) {
        audio_ = std::make_unique<AudioOutput>();
        pc_.time().set_wait_listener([this](std::uint64_t until_dots) {
            audio_->play_ahead(pc_.speaker().pending_changes(), until_dots);
        });
    }
    report_lost_display_in_our_voice();
}

WindowFrontEnd::~WindowFrontEnd() {
    pc_.time().set_wait_listener(nullptr);
    settings_.save(display_.placement());
}

void WindowFrontEnd::send(const ScanBytes& bytes, bool down) {
    if (bytes.empty()) return;
    for (std::uint8_t byte : bytes) target_->enqueue(byte);
    if (recording_ != nullptr) recording_->record(retrace_, bytes, down);
}

bool WindowFrontEnd::handle_host_key(const SDL_KeyboardEvent& key) {
    const SDL_Scancode code = key.keysym.scancode;
    const auto down = std::find(host_keys_down_.begin(), host_keys_down_.end(), code);
    if (key.type == SDL_KEYUP) {
        if (down == host_keys_down_.end()) return false;
        host_keys_down_.erase(down);
        return true;
    }
    if (down != host_keys_down_.end()) return true;  // a repeat of a host key
    // Pause acts on the press; its release (some keyboards send none) passes on harmlessly, as
    // the PC keyboard never saw the key go down.
    if (code == SDL_SCANCODE_PAUSE) {
        if (key.repeat == 0) paused_by_key_ = !paused_by_key_;
        return true;
    }
    const bool alt = (key.keysym.mod & KMOD_ALT) != 0;
    if (alt && (code == SDL_SCANCODE_RETURN || code == SDL_SCANCODE_KP_ENTER)) {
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
    if (key.type == SDL_KEYDOWN) {
        send(keyboard_.press(usage_of(key.keysym.scancode), key.repeat != 0), true);
    } else {
        send(keyboard_.release(usage_of(key.keysym.scancode)), false);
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
    const platform::Frame picture = paused_picture(pc_.last_frame());
    display_.invalidate();
    std::vector<SDL_KeyboardEvent> deferred;
    constexpr int kStopCheckMilliseconds = 200;
    while (paused() && stop_request_signal() == 0) {
        display_.show(picture);
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, kStopCheckMilliseconds) == 0) continue;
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

void WindowFrontEnd::queue_input(std::uint64_t retrace, platform::KeyboardController& keyboard) {
    target_ = &keyboard;
    retrace_ = retrace;
    SDL_Event event;
    while (SDL_PollEvent(&event)) handle_event(event);
    if (paused()) wait_while_paused();
    send_gamepad_keys();
    target_ = nullptr;
}

void WindowFrontEnd::play(const std::vector<platform::SpeakerChange>& changes,
                          std::uint64_t until_dots) {
    if (audio_) audio_->play(changes, until_dots);
}

void WindowFrontEnd::present(const platform::Frame& frame) {
    display_.show(frame);
}

}  // namespace host
