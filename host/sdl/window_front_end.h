// The window's side of a session: SDL's events into the player's path (host/player/), which
// turns them into keys at retraces and works the timeline; the picture into the window, the
// speaker into the sound card, and the window's own keys (Alt+Enter, F12).
#pragma once

#include <SDL.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <optional>
#include <vector>

#include "host/base/options.h"
#include "host/base/settings.h"
#include "host/clip/live_clip.h"
#include "host/input/key_recording.h"
#include "host/player/player_path.h"
#include "host/sdl/audio_output.h"
#include "host/sdl/display_window.h"
#include "host/sdl/sdl_gamepads.h"
#include "host/sdl/state_inbox.h"
#include "host/session/session.h"
#include "host/timeline/timeline_host.h"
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
    // The run-ahead the settings and the command line chose.
    int run_ahead() const { return settings_.for_run().run_ahead; }

    void queue_input(std::uint64_t retrace, platform::KeyboardController& keyboard) override;
    void play(const std::vector<platform::SpeakerChange>& changes,
              std::uint64_t until_dots) override;
    void present(const platform::Frame& frame) override;
    bool wants_frame(std::uint64_t retrace) override;
    // A clip records the machine's own frames, also while the run-ahead's are shown.
    bool wants_machine_frame() override { return clip_ != nullptr; }
    bool plays(std::uint64_t /*retrace*/) override { return path_.played(); }
    void state_loaded(std::uint64_t retrace) override;

  private:
    void poll_events();
    void handle_event(const SDL_Event& event);
    void open_dropped(const char* file);
    // A state file a second launch handed over (state_inbox.h), opened as a dropped one.
    void open_handed_over();
    void handle_window_event(const SDL_WindowEvent& window);
    void handle_key(const SDL_KeyboardEvent& key);
    void own_key(FrontEndAction action);
    // The machine stands still while the player rewinds or pauses, inside this input step.
    void stand_still();
    void wait_while_paused();
    void wait_for_events_until(PlayerPath::Clock::time_point until);
    void save_screenshot();
    // F11: starts recording a clip of what the window shows and plays, or ends it.
    void toggle_recording();
    void stop_recording();
    // Shows a picture of the played timeline, or (`played` false) one of a pause, a rewind or a
    // seek, with the recording mark while a clip records. A played retrace's clip frame is the
    // machine's own (`machine_frame`), so that with run-ahead the clip's picture keeps with its
    // sound; otherwise the clip takes what is shown. The overlay, when it is on, goes on the
    // window's picture only (`ahead`: the retraces the picture is ahead of the game's).
    void show(const platform::Frame& picture, std::uint64_t ahead, bool played,
              const platform::Frame* machine_frame = nullptr);

    platform::Pc& pc_;
    SettingsFile settings_;
    DisplayWindow display_;
    std::unique_ptr<AudioOutput> audio_;
    SdlGamepads gamepads_;
    std::optional<DiskSlots> slots_;
    PlayerPath path_;
    StateInbox inbox_;
    bool sound_was_on_ = true;

    // The clip being recorded, with this retrace's sound for it.
    std::unique_ptr<LiveClip> clip_;
    std::string clip_path_;
    std::vector<platform::SpeakerChange> clip_changes_;
    std::uint64_t clip_until_dots_ = 0;
    platform::Frame marked_;
    PlayerPath::Clock::time_point next_rewind_frame_{};
};

}  // namespace host
