// The one way a person's input takes to the game, the same for every front end (the window, the
// page, a test): the front end hands over its events as they come, in its own words translated
// to these (a physical key down or up, the pads' state, the focus lost, the window hidden, a
// state file brought in), and the path decides what each is and when it acts:
//
//   - a host key (the timeline's, host_keys.h, or one the front end keeps for itself, such as
//     fullscreen) never reaches the game, its release neither;
//   - every other key is a game key, turned into set 1 bytes by the one keyboard (the pads'
//     controls press the same keys, and a key is down while the keyboard or a pad holds it),
//     and queued at the start of a retrace in the order it came;
//   - a game key waits while the timeline is on its way (a rewind, or a load or a seek a host key
//     of the same retrace asked for), and so does every key after it, so they act in order;
//   - a release whose press reached the game in this same retrace waits for the next one: the
//     game looks at its keys once a frame and would never see a tap shorter than that;
//   - after a jump the game lets go of the keys the player no longer holds;
//   - pause and frame advance stop the machine inside a retrace's input step, and so do a
//     rewind's frames and a hidden window; the pace of play follows the player's speed.
//
// A front end's part is its control flow: feed the events, call take_input() in its input step,
// then, while standing_still(), show what stand_step() says until it says to go on, feeding the
// events that come meanwhile (a front end that can wait inside the input step takes the input
// again there; one that cannot goes on to the next retrace, where the keys act).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "host/input/gamepad.h"
#include "host/input/key_recording.h"
#include "host/input/set1_keyboard.h"
#include "host/timeline/timeline_host.h"
#include "host/timeline/timeline_recording.h"
#include "platform/frame.h"
#include "platform/keyboard_controller.h"
#include "platform/time_source.h"

namespace host {

// What a front end does itself when one of its own keys is pressed.
enum class FrontEndAction { toggle_fullscreen, save_screenshot, record_clip };

// A key a front end keeps for itself, pressed alone or with an Alt held.
struct FrontEndKey {
    KeyUsage usage;
    bool with_alt;
    FrontEndAction action;
    // As --help and the README name it and say what it does; a row with no help (a second key
    // for the same thing) is not listed.
    std::string_view name = {};
    std::string_view help = {};
};

// The window's own keys: Alt+Enter (either Enter) for fullscreen, F12 for a screenshot, F11 to
// start and stop recording a clip.
std::span<const FrontEndKey> window_keys();

// What a key event was to the path.
enum class KeyRole { none = 0, game = 1, host = 2 };

class PlayerPath {
  public:
    using Clock = TimelineHost::Clock;

    struct Setup {
        TimelineMachine& machine;
        KeyLog watched;  // a recording to watch; empty for live play
        TimelineConfig timeline;
        SlotStore* slots = nullptr;         // null: no place for quick saves
        KeyRecording* recording = nullptr;  // the --record file, following the timeline
        // A recording being watched is not taken over: game keys go nowhere while it plays.
        bool read_only = false;
        std::span<const FrontEndKey> own_keys = {};
        std::function<void(FrontEndAction)> on_own_key = {};
    };
    explicit PlayerPath(Setup setup);

    // --- the front end's events, in the order they come -------------------------------------
    KeyRole key(KeyUsage usage, bool down, bool repeat);
    // One raw set 1 byte (an on-screen control that sends bytes of its own); never a host key.
    void raw_byte(std::uint8_t byte);
    // The state of every connected pad now: their controls press and release their keys.
    void pads(std::span<const PadState> pads);
    // The focus went elsewhere: every key still held, the host's included, is let go of.
    void focus_lost();
    // A hidden (minimized) window stops the machine, as the player's pause does.
    void set_hidden(bool hidden) { hidden_ = hidden; }
    bool hidden() const { return hidden_; }
    // A state file the player brought: loaded at the next input step, as a quick load is.
    void load_state_file(std::vector<std::uint8_t> state) { state_file_ = std::move(state); }
    // The player answered the offer to replay another version's state (the page's prompt): taken
    // at the next input step, as the offering key would be.
    void accept_offer() { offer_accepted_ = true; }
    // The offer's note while it stands, "" otherwise (TimelineHost::offer).
    std::string offer(Clock::time_point now) const { return timeline_.offer(now); }
    // At the close, the retrace being served is kept to go on from at the next start, where a
    // note offers it (TimelineHost).
    bool keep_for_resume() { return timeline_.keep_for_resume(); }
    void offer_resume(Clock::time_point now) { timeline_.offer_resume(now); }

    // --- the retrace steps ----------------------------------------------------------------
    void begin_retrace(std::uint64_t retrace, platform::KeyboardController& keyboard,
                       const platform::Frame& frame);
    // A state loaded during a pause stands still at its own retrace, with its frame shown.
    void arrive(std::uint64_t retrace, const platform::Frame& frame) {
        timeline_.arrive(retrace, frame);
        standing_still_ = held_at_arrival_ = timeline_.holds_at_arrival();
    }
    // A front end that stands still after the input step asks standing_still() again here: the
    // retrace a frame advance let through has been served. A state's retrace loaded during a
    // pause is served only once the machine goes on from it (stand_step), so that a frame advance
    // from there stops at the next retrace, as from any pause.
    void end_retrace();
    // After end_retrace(): the machine stands still at a loaded state's retrace, which the window
    // (standing still inside the input step otherwise) does right there.
    bool held_at_arrival() const { return held_at_arrival_ && standing_still_; }
    // Whether this retrace takes the front end's events now (it is played, or rewinding); at a
    // retrace replayed on the way they wait in the front end.
    bool live() const { return timeline_.played() || timeline_.rewinding(); }
    // The events so far act, in order: host keys at once, game keys into `keyboard` unless they
    // wait. Then whether the machine is to stand still is settled.
    void take_input(platform::KeyboardController& keyboard, Clock::time_point now);
    // The input step of a front end that stands still inside it (the window): the input is
    // taken, and while the machine stands still `stand_still` waits (handing over the events that
    // come, showing what stand_step() says) and what came is taken in this same retrace.
    // `stand_still` returns false to give up standing (a stop request).
    void input_step(platform::KeyboardController& keyboard,
                    const std::function<bool()>& stand_still);

    // --- standing still ---------------------------------------------------------------------
    bool standing_still() const { return standing_still_; }
    struct StandStep {
        enum class Kind { go_on, rewind_frame, paused } kind;
        // For rewind_frame: the frame one retrace further back (null at the earliest).
        const platform::Frame* frame = nullptr;
    };
    // One step of standing still: the pause and frame advance keys act here; any other host
    // key, a state file, the rewind's stretch running out or the pause's end go on.
    StandStep stand_step(Clock::time_point now);

    // --- pace, sound and picture -------------------------------------------------------------
    // The machine's clock as the player's speed has it (a machine about to stand still runs at
    // real time to its wait).
    void pace(platform::TimeSource& time) const;
    bool wants_frame(Clock::time_point now) { return timeline_.wants_frame(now); }
    bool played() const { return timeline_.played(); }
    bool sound_on() const { return timeline_.sound_on(); }
    bool rewinding() const { return timeline_.rewinding(); }
    // The player's own pause (not a hidden window's standing still).
    bool player_paused() const { return timeline_.paused(); }
    bool on_the_way() { return timeline_.timeline().on_the_way(); }
    const platform::Frame& picture(const platform::Frame& frame, Clock::time_point now) {
        return timeline_.picture(frame, now);
    }
    std::string note(Clock::time_point now) const { return timeline_.note(now); }
    // What a screenshot saves: the game's picture on the screen now (TimelineHost::shown_frame).
    const platform::Frame* shown_frame() const { return timeline_.shown_frame(); }
    // The frame counter and the keys held, drawn over the picture last (TimelineHost::overlaid):
    // a front end shows overlaid(picture(frame)) and records or saves picture(frame).
    const platform::Frame& overlaid(const platform::Frame& picture, std::uint64_t shown_ahead) {
        return timeline_.overlaid(picture, shown_ahead);
    }
    void set_overlay(bool on) { timeline_.set_overlay(on); }
    bool overlay_on() const { return timeline_.overlay_on(); }
    Timeline& timeline() { return timeline_.timeline(); }

    // The keys the player holds down now.
    const std::vector<KeyUsage>& held_keys() const { return keyboard_.held_keys(); }

  private:
    // Which key an event is of, so that a press and its release are known to belong together:
    // a physical key's usage, or a raw byte's make code above them.
    using KeyIdentity = unsigned;
    static constexpr KeyIdentity kRawByteKeys = 0x10000;

    struct Event {
        bool host;
        KeyIdentity key;
        ScanBytes bytes;  // a game key's
        bool down;
        bool repeat;  // a host key's
    };

    bool is_own_key(KeyUsage usage);
    void game(KeyIdentity key, const ScanBytes& bytes, bool down);
    bool takes_game_key(const Event& key, std::span<const Event> before) const;
    bool paused() { return timeline_.paused() || hidden_; }
    void release_keys_let_go(platform::KeyboardController& keyboard);

    TimelineHost timeline_;
    std::optional<TimelineRecordingFile> recording_;
    std::span<const FrontEndKey> own_keys_;
    std::function<void(FrontEndAction)> on_own_key_;
    Set1Keyboard keyboard_;
    GamepadKeys pads_;
    // The game keys the keyboard holds down (the pads' are pads_.held()).
    std::vector<KeyUsage> keys_down_;
    std::vector<Event> events_;
    // Keys whose press went to the host: their release must not reach the game either.
    std::vector<KeyUsage> host_keys_down_;
    // Keys pressed in the game in this retrace, for the release that must wait.
    std::vector<KeyIdentity> pressed_this_retrace_;
    std::optional<std::vector<std::uint8_t>> state_file_;
    bool offer_accepted_ = false;
    bool hidden_ = false;
    bool read_only_ = false;
    bool standing_still_ = false;
    bool held_at_arrival_ = false;  // its retrace not served yet
};

}  // namespace host
