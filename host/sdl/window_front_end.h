// The window's side of a session: live keys into the keyboard controller, the picture into the
// window, the speaker into the sound card, and the host's own keys (Alt+Enter, F12, and the
// timeline's: quick save and load, rewind, pause and frame advance, the player's seeks and
// speeds; see host/timeline/timeline_host.h), which the game never sees.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <optional>
#include <vector>

#include "host/base/options.h"
#include "host/base/settings.h"
#include "host/input/key_recording.h"
#include "host/input/set1_keyboard.h"
#include "host/sdl/audio_output.h"
#include "host/sdl/display_window.h"
#include "host/sdl/sdl_gamepads.h"
#include "host/session/session.h"
#include "host/timeline/timeline_host.h"
#include "host/timeline/timeline_recording.h"
#include "platform/pc.h"

namespace host {

class WindowFrontEnd final : public FrontEnd {
  public:
    // Opens the window (RunError when there is no display) and, unless muted, the sound card.
    // The keys of the timeline the player ends on go to `recording` when there is one.
    // `watched`: a recording to watch (--keys), played by the window itself.
    // `states`: the session's saved states.
    WindowFrontEnd(const Options& options, platform::Pc& pc, TimelineMachine& states,
                   KeyRecording* recording, KeyLog watched = {});
    // Writes the window's settings back for the next run.
    ~WindowFrontEnd() override;

    void queue_input(std::uint64_t retrace, platform::KeyboardController& keyboard) override;
    void play(const std::vector<platform::SpeakerChange>& changes,
              std::uint64_t until_dots) override;
    void present(const platform::Frame& frame) override;
    bool wants_frame(std::uint64_t retrace) override;
    void state_loaded(std::uint64_t retrace) override;

  private:
    void handle_event(const SDL_Event& event);
    void handle_window_event(const SDL_WindowEvent& window);
    void handle_key(const SDL_KeyboardEvent& key);
    bool paused() const { return (timeline_.paused() || minimized_) && !timeline_.rewinding(); }
    void wait_while_paused();
    // The machine stands still while the player rewinds or pauses.
    void hold();
    // One frame back in time, shown until its frame time is over; false when the machine must
    // replay the stretch before.
    bool rewind_one_frame();
    void wait_for_events_until(TimelineHost::Clock::time_point until);
    void set_pace();
    bool handle_host_key(const SDL_KeyboardEvent& key);
    void send(const ScanBytes& bytes, bool down);
    void send_gamepad_keys();
    void send_keys_for_later();
    void save_screenshot();

    platform::Pc& pc_;
    SettingsFile settings_;
    DisplayWindow display_;
    std::unique_ptr<AudioOutput> audio_;
    Set1Keyboard keyboard_;
    SdlGamepads gamepads_;
    // Keys whose press went to the host: their release must not reach the game either.
    std::vector<SDL_Scancode> host_keys_down_;
    // Game keys that came while the game was not playing (a rewind), for when it plays.
    struct GameKey {
        ScanBytes bytes;
        bool down;
    };
    std::vector<GameKey> keys_for_later_;
    std::optional<DiskSlots> slots_;
    TimelineHost timeline_;
    std::optional<TimelineRecordingFile> recording_;
    bool sound_was_on_ = true;
    TimelineHost::Clock::time_point next_rewind_frame_{};

    // A minimized window stops the machine, as the player's pause does.
    bool minimized_ = false;

    // Set while queue_input runs.
    platform::KeyboardController* target_ = nullptr;
    std::uint64_t retrace_ = 0;
};

}  // namespace host
