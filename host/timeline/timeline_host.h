// What the window and the page do with the timeline, the same in both and without knowing
// either: the timeline's host keys (quick save and load with their slots, rewind, pause and
// frame advance, the player's seeks and speeds), how each retrace is served (shown and heard or
// replayed silently, how fast), and the picture with the host's notes on it. The hosts bring
// the events, the display, the sound and the clock.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "host/input/physical_keys.h"
#include "host/state/slot_view.h"
#include "host/timeline/host_keys.h"
#include "host/timeline/key_log.h"
#include "host/timeline/keys_down.h"
#include "host/timeline/player_controls.h"
#include "host/timeline/state_slots.h"
#include "host/timeline/timeline.h"
#include "platform/frame.h"
#include "platform/keyboard_controller.h"

namespace host {

// Where a host keeps its quick-save slots (1 to StateSlots::kSlots). `keys` given with a state
// are every key from power-on to it; null when the run's past is not known (it went on from a
// bare state), and the state is kept bare too, so that it claims no past it does not have.
class SlotStore {
  public:
    virtual ~SlotStore() = default;
    // The state kept when the window closes, to go on from at the next start (ResumeState); a
    // store without a place for it keeps none. keep_for_resume throws RunError.
    virtual void keep_for_resume(const std::vector<std::uint8_t>& /*state*/,
                                 const KeyLog* /*keys*/) {}
    virtual std::optional<StoredSlot> load_resume() { return std::nullopt; }
    virtual bool resume_kept() { return false; }
    // Throws RunError when the slot cannot be written.
    virtual void save(int slot, const std::vector<std::uint8_t>& state, const KeyLog* keys) = 0;
    // Nullopt for an empty slot; RunError when it cannot be read.
    virtual std::optional<StoredSlot> load(int slot) = 0;
    // Puts back what load() gave before a save (nullopt: the slot was empty), for an undone
    // save. Throws RunError.
    virtual void restore(int slot, const std::optional<StoredSlot>& before) = 0;
};

class DiskSlots final : public SlotStore {
  public:
    DiskSlots(StateSlots slots, ResumeState resume)
        : slots_(std::move(slots)), resume_(std::move(resume)) {}
    void keep_for_resume(const std::vector<std::uint8_t>& state, const KeyLog* keys) override {
        resume_.keep(state, keys);
    }
    std::optional<StoredSlot> load_resume() override { return resume_.load(); }
    bool resume_kept() override { return resume_.kept(); }
    void save(int slot, const std::vector<std::uint8_t>& state, const KeyLog* keys) override {
        slots_.save(slot, state, keys);
    }
    std::optional<StoredSlot> load(int slot) override { return slots_.load(slot); }
    void restore(int slot, const std::optional<StoredSlot>& before) override {
        slots_.restore(slot, before);
    }

  private:
    StateSlots slots_;
    ResumeState resume_;
};

class TimelineHost {
  public:
    using Clock = std::chrono::steady_clock;

    // `watched`: a recording to watch (empty for live play). `slots` may be null (no place for
    // them): quick save then says so.
    TimelineHost(TimelineMachine& machine, KeyLog watched, TimelineConfig config, SlotStore* slots);

    Timeline& timeline() { return timeline_; }

    // --- the retrace steps (see Timeline) ---------------------------------------------------
    void begin_retrace(std::uint64_t retrace, platform::KeyboardController& keyboard,
                       const platform::Frame& frame);
    void arrive(std::uint64_t retrace, const platform::Frame& frame);
    void end_retrace();
    // The retrace being served is shown and takes live input.
    bool played() const { return served_ == Timeline::Role::play && !timeline_.rewinding(); }
    // A game key logged now stays in the timeline: not while rewinding, nor once a host key of
    // this retrace has sent the machine elsewhere (a load, a seek, the rewind's end), for the
    // key would be logged at a retrace the timeline no longer goes through.
    bool takes_game_keys() const { return played() && !timeline_.on_the_way(); }
    bool wants_frame(Clock::time_point now);
    // Sound is heard: a played retrace at real time.
    bool sound_on() const { return played() && player_.real_time() && !player_.paused(); }
    // Virtual time per wall-clock time for this retrace; 0: as fast as the machine goes.
    double pace() const { return played() ? player_.speed() : 0.0; }

    // --- keys ---------------------------------------------------------------------------------
    // A key the timeline keeps for itself (host_keys.h); false for any other key. `keyboard` is
    // the machine's, for the stretch of the retrace the key comes in.
    bool host_key(KeyUsage usage, bool down, bool repeat, Clock::time_point now);
    // A game key: it reaches the game, and while watching it takes over.
    void game_key(const ScanBytes& bytes, bool down, platform::KeyboardController& keyboard);
    // Once the timeline has gone elsewhere (a rewind, a load, a seek) and plays again, the game's
    // own table of keys down is that of the retrace it goes on from: the breaks of the keys down
    // there that the player (`held`, the keys the host holds down) has let go of since. Empty at
    // other times, and while watching, where the keys are the recording's.
    std::vector<ScanBytes> breaks_of_keys_let_go(std::span<const KeyUsage> held);

    // --- standing still -----------------------------------------------------------------------
    // The player's pause (or the frame advance's), while the machine has nowhere to go.
    bool paused() const { return player_.paused() && !timeline_.on_the_way(); }
    // A state loaded during a pause: the machine stands still at the state's own retrace (its
    // frame is the one shown), not one retrace on. Keys meanwhile are for the retrace after.
    bool holds_at_arrival() const { return arrived_ && paused() && !timeline_.rewinding(); }
    bool rewinding() const { return timeline_.rewinding(); }
    // While rewinding, once a frame time: the picture one retrace further back (null at the
    // earliest keyframe). False when the machine must replay the stretch before first: the host
    // then lets the retrace go on.
    // Held for two seconds it shows every other retrace, for five every fourth.
    bool rewind_step(const platform::Frame*& picture, Clock::time_point now = Clock::now());

    // --- the picture --------------------------------------------------------------------------
    // The frame as the host shows it: with the pause, the timeline bar and the note on it.
    const platform::Frame& picture(const platform::Frame& frame, Clock::time_point now);
    // The game's own picture of the last picture() (the frame it was given, under the pause, the
    // bar, the note and the overlay): what the player has on the screen, and so what a
    // screenshot saves. Null until a picture was shown.
    const platform::Frame* shown_frame() const { return shown_frame_.get(); }
    // The note on the picture now, "" when there is none.
    std::string note(Clock::time_point now) const;
    // The frame counter and the keys held (host/picture/play_overlay.h), off until asked for.
    void set_overlay(bool on) { overlay_on_ = on; }
    bool overlay_on() const { return overlay_on_; }
    // The host's picture (picture()) as the player is shown it: with the overlay when it is on,
    // drawn last, so that a clip that takes the picture before has none of it. `shown_ahead`:
    // how many retraces ahead of the timeline's the picture's frame is (run-ahead).
    const platform::Frame& overlaid(const platform::Frame& picture, std::uint64_t shown_ahead);
    // A state file the player brings (the page's Load state file, a file dropped on the window),
    // loaded as a quick load is, with the keys it carries.
    void load_state_file(const std::vector<std::uint8_t>& state, Clock::time_point now);

    // --- another version's states -------------------------------------------------------------
    // A slot, the state kept at the close or a state file of another version that carries its
    // keys from power-on is not refused but offered: the note says how much play its replay is
    // and about how long it takes, and the same key again while the note shows (F4 for a state
    // file) plays it again from power-on to its retrace. Where the replay reaches the file's own
    // state (or one that cannot be compared), the run goes on there as after any load (undone
    // as any load); where it leads elsewhere the run is left as it was. Nothing is ever written
    // to the file.
    // The offer's note while it stands, for a front end that shows a prompt as well (the page);
    // "" when there is none.
    std::string offer(Clock::time_point now) const;
    // The prompt's answer: as the offering key again.
    void accept_offer(Clock::time_point now);

    // --- resume -------------------------------------------------------------------------------
    // At the close: the retrace being served is kept, with its keys from power-on, for the next
    // start (nothing while rewinding, or without a place). False when nothing was kept.
    bool keep_for_resume();
    // At the start: when a state was kept, a note says which key goes on from it.
    void offer_resume(Clock::time_point now);

  private:
    void act(HostAction action, Clock::time_point now);
    void quick_save(Clock::time_point now);
    void quick_load(Clock::time_point now);
    // Each undo goes back to what the last quick load or save replaced, and keeps what it
    // replaces in turn: undoing again redoes.
    void undo_load(Clock::time_point now);
    void undo_save(Clock::time_point now);
    void resume(Clock::time_point now);
    // `again`: the key that takes the offer when the state is another version's.
    void load_stored(const StoredSlot& stored, const std::string& what, HostAction again,
                     Clock::time_point now);
    void go_on_from(const StoredSlot& stored, const std::string& what, const std::string& loaded,
                    Clock::time_point now);
    void offer_replay(const std::vector<std::uint8_t>& state, const std::string& what,
                      HostAction again, Clock::time_point now);
    void replay_offered(Clock::time_point now);
    void seek_by(std::int64_t retraces);
    void show_note(std::string text, Clock::time_point now);
    void show_note_for(std::string text, Clock::time_point now, Clock::duration shown);
    bool shows_bar() const;

    TimelineMachine& machine_;
    Timeline timeline_;
    bool went_elsewhere_ = false;
    bool arrived_ = false;  // the retrace being served is a loaded state's
    SlotStore* slots_;
    PlayerControls player_;
    int slot_ = 1;
    // The timeline a quick load left (where it stood, its keys ahead included).
    std::optional<TimelineSnapshot> before_load_;
    // What a quick save replaced in its slot (nullopt inside: the slot was empty).
    struct SlotBefore {
        int slot;
        std::optional<StoredSlot> stored;
    };
    std::optional<SlotBefore> before_save_;
    bool said_recording_stops_ = false;  // once a session
    // Another version's state offered for a replay, while its note shows.
    struct ReplayOffer {
        OlderState older;
        std::string what;
        HostAction again;
    };
    std::optional<ReplayOffer> offer_;
    Clock::time_point rewind_began_{};
    std::optional<SlotBefore> slot_now(int slot);
    std::string slot_summary(int slot, std::optional<SlotView>& view);
    void show_slot(Clock::time_point now);
    // The state with the slot's view of it (the picture shown now, the level), when it is one
    // of this game's.
    std::vector<std::uint8_t> with_view(const std::vector<std::uint8_t>& state) const;
    int rewind_speed(Clock::time_point now) const;
    bool keyframes_ahead_ = false;
    Timeline::Role served_ = Timeline::Role::play;
    std::string note_;
    std::optional<SlotView> note_view_;      // the chosen slot's thumbnail, under its note
    std::optional<ThumbnailSamples> shown_;  // of the last frame shown
    Clock::time_point note_until_{};
    Clock::time_point last_fast_frame_{};
    platform::Frame overlay_{};
    std::unique_ptr<platform::Frame> scratch_;  // the next picture, drawn before it is compared
    // A copy, for the machine draws its next frame over its own before a key of this retrace
    // asks for the picture.
    std::unique_ptr<platform::Frame> shown_frame_;
    bool overlay_on_ = false;
    KeysDownInGame keys_down_;
    platform::Frame overlaid_{};
};

}  // namespace host
