// The history of a session and the player's hold on it: rewinding, seeking in a recording being
// watched, branching off it, and the key recording that follows whatever the player ends on.
//
// The machine runs one game, forward only. Going back in time is loading a keyframe (a state the
// timeline took at an earlier retrace) and replaying the logged keys from there silently, as fast
// as the machine goes. Keyframes are taken every `keyframe_every` retraces for the last
// `history` retraces behind the present (rewind), and every `seek_keyframe_every` retraces for
// good (seeking far in a long recording); a watched recording can have the latter computed
// ahead. Rewinding shows the frames of one stretch between two keyframes backwards: the stretch
// is replayed once with its frames kept, then shown frame by frame while the machine stands
// still, then the stretch before it.
//
// The host serves every retrace of the machine in three steps: begin_retrace (it queues the
// timeline's own keys) or arrive (a loaded state's retrace), its own live input through
// player_key, and end_retrace (keyframes).
// role() says how the host serves the retrace: played (shown, heard, live input and pacing), or
// replayed silently as fast as it can, with or without its frame kept for rewinding. Nothing here
// knows of a window or a page.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "host/state/older_replay.h"
#include "host/timeline/key_log.h"
#include "platform/frame.h"
#include "platform/keyboard_controller.h"

namespace host {

struct TimelineSnapshot;

// What the timeline needs of the run it keeps the history of (the session, in the hosts).
class TimelineMachine {
  public:
    virtual ~TimelineMachine() = default;
    // The whole machine and game at the retrace being served, its keys included. Only from
    // end_retrace's step on.
    virtual std::vector<std::uint8_t> save_state() = 0;
    // The retrace a state stands at; throws (StateError) when it is not one the machine can load.
    virtual std::uint64_t state_retrace(std::span<const std::uint8_t> state) = 0;
    // At the end of this retrace's service the run takes `state` back: the host hears of it
    // through Timeline::arrive, at the state's retrace, and the run goes on from there. Throws
    // (StateError) on a state it cannot load, changing nothing.
    virtual void load_state(std::span<const std::uint8_t> state) = 0;
    // As load_state, for a snapshot of another run (its clock began at another time), whose keys
    // from power-on become the timeline's past: a host that writes the run's history along (a
    // trace) writes that run's instead.
    virtual void load_other_run(const TimelineSnapshot& snapshot);
    // The calendar seconds the clock of the run being played began at; nullopt for a machine
    // without a calendar.
    virtual std::optional<std::int64_t> calendar_seconds() const { return std::nullopt; }
    // A state of another version of the program played again here, from power-on through the
    // keys it carries (host/state/older_replay.h); the run being played is left as it was.
    // Nullopt for a machine that cannot play the game again.
    virtual std::optional<OlderReplay> replay_older(const OlderState& /*older*/) {
        return std::nullopt;
    }
};

// The --record file: the keys of the timeline queued so far.
class TimelineRecording {
  public:
    virtual ~TimelineRecording() = default;
    virtual void append(const LoggedKey& key) = 0;
    // The timeline went back: the file holds exactly `keys` now.
    virtual void rewrite(std::span<const LoggedKey> keys) = 0;
    // The timeline is now a run from power-on whose clock began at `calendar_seconds` (another
    // run's, perhaps), and the file holds exactly `keys`. A recording that names no clock only
    // takes the keys.
    virtual void restart(std::int64_t /*calendar_seconds*/, std::span<const LoggedKey> keys) {
        rewrite(keys);
    }
    // The timeline went on from a state whose past is not known (no keys from power-on came with
    // it): the file holds `keys` and says that it does not replay.
    virtual void cannot_replay(std::span<const LoggedKey> keys) { rewrite(keys); }
};

struct TimelineConfig {
    std::uint64_t keyframe_every = 128;
    std::uint64_t seek_keyframe_every = 2048;
    // Ten minutes of retraces (70.086 a second) and a little more.
    std::uint64_t history = 42'100;
    // A seek forward loads a keyframe ahead when there is one. Off (a trace is written along), it
    // replays every retrace on the way, so that the trace has no gap; and a quick load whose past
    // the trace does not hold yet (a state ahead of the present, or of another timeline) replays
    // the state's keys from a keyframe before, instead of loading the state.
    bool load_ahead = true;
};

// A state with the keys that led to it, for a quick-save slot.
struct TimelineSnapshot {
    std::uint64_t retrace = 0;
    std::vector<std::uint8_t> state;
    KeyLog keys;  // every key up to and including the state's retrace
    // With keys from power-on (a slot's): the calendar seconds the run's clock began at.
    std::optional<std::int64_t> calendar_seconds = std::nullopt;
    // False when the run went on from a state that brought no keys (a bare state file): `keys`
    // then lead from that state, and nothing is known of how the run got there from power-on.
    bool keys_from_power_on = true;
};

class Timeline {
  public:
    enum class Role {
        play,     // shown and heard, with live input, paced
        replay,   // silent, unpaced, no frame
        capture,  // silent, unpaced, its frame kept for rewinding
    };

    // `keys`: a recording to watch (empty for live play).
    Timeline(TimelineMachine& machine, KeyLog keys, TimelineConfig config = {});

    void set_recording(TimelineRecording* recording) { recording_ = recording; }
    bool has_recording() const { return recording_ != nullptr; }

    // --- the host's steps at every retrace ---------------------------------------------------
    // How the coming (or current) retrace is served.
    Role role() const { return role_; }
    bool wants_frame() const { return role_ != Role::replay; }
    // The start of retrace `retrace`: the logged keys due are queued. `frame` is the retrace's
    // frame (composed whenever wants_frame() said so).
    void begin_retrace(std::uint64_t retrace, platform::KeyboardController& keyboard,
                       const platform::Frame& frame);
    // The machine took back a state the timeline loaded: it stands at the end of `retrace`'s
    // input (its keys are in the state), and the host presents that retrace next.
    void arrive(std::uint64_t retrace, const platform::Frame& frame);
    // A live game key at the current retrace: queued and logged. While watching (keys ahead)
    // the timeline branches here: the keys ahead are dropped, the recording goes on with these.
    void player_key(const ScanBytes& bytes, bool down, platform::KeyboardController& keyboard);
    // The end of the current retrace, after the host has queued its live keys: keyframes, and
    // the loads of a seek asked for during the retrace.
    void end_retrace();

    // --- the player's commands, between begin_retrace and end_retrace ------------------------
    // Runs silently to `retrace` (within the keyframes and the keys known), which is then played
    // as usual. Backwards it loads a keyframe; forwards it loads one only past the present.
    void seek_to(std::uint64_t retrace);
    // Before playing a watched recording: replays it to its end silently once, taking the seek
    // keyframes on the way, then comes back to the present retrace.
    void compute_keyframes_ahead();
    // Rewinding. While it lasts, rewind_step() gives the frame one retrace further back, or null
    // when the machine must first replay the stretch before (the host then lets the retrace
    // end; the frames are ready when role() is play again at the end of the stretch).
    void start_rewind();
    const platform::Frame* rewind_step();
    // Plays on from the frame shown: the timeline branches there.
    void stop_rewind();
    bool rewinding() const { return rewind_.active; }
    // A seek or a load is under way: the machine must run to get there.
    bool on_the_way() const { return load_issued_ || replay_.has_value(); }
    // Whether rewind_step() can give a frame without the machine running.
    bool rewind_frame_ready() const;

    // A quick save: the state now and the keys that led to it, from end_retrace's step on;
    // nothing while the machine is on its way to another retrace (a seek or a load just asked).
    // `with_future`: the keys ahead too (a recording being watched), and the run's clock, for
    // coming back here as it is (an undone load).
    std::optional<TimelineSnapshot> snapshot(bool with_future = false);
    // A quick load: the run goes on from the snapshot's state. Its keys (if it has them) become
    // the timeline's past; without them the timeline's own keys up to its retrace are kept.
    // Without load_ahead the machine may replay to the state instead (on_the_way()).
    // Throws what the machine throws for a state it cannot load, changing nothing.
    // `keep_future`: the snapshot's keys after its retrace stay ahead, to be watched.
    void load(const TimelineSnapshot& snapshot, bool has_keys, bool keep_future = false);

    // --- what the host shows ------------------------------------------------------------------
    std::uint64_t retrace() const { return present_; }
    // The retrace shown while rewinding.
    std::uint64_t rewind_retrace() const { return rewind_.shown; }
    // Keys ahead of the present: a recording is being watched.
    bool watching() const { return next_key_ < log_.size(); }
    // The last retrace of the recording or of the play so far.
    std::uint64_t end() const { return std::max(log_.last_retrace(), furthest_); }
    // The earliest retrace the keyframes reach back to.
    std::uint64_t earliest() const;
    const KeyLog& keys() const { return log_; }
    // Whether keys() lead from power-on: not once the run went on from a state that brought none
    // (the run began at one, or a bare state was loaded).
    bool keys_from_power_on() const { return keys_from_power_on_; }
    // Counts the times keys already logged were cut off or replaced (a key appended is no
    // change): what was read from keys() before holds while it stays the same.
    std::uint64_t keys_changed() const { return keys_changed_; }
    // For the benchmarks: the bytes the keyframes and the rewind frames take.
    std::size_t history_bytes() const;

  private:
    struct Replay {
        std::uint64_t target = 0;
        std::optional<std::uint64_t> capture_from;
        // Where to go once the target is reached (computing keyframes ahead).
        std::optional<std::uint64_t> then_seek;
    };
    struct Rewind {
        bool active = false;
        std::uint64_t shown = 0;
        // The stretch's frames: one copy per distinct picture, and which one each retrace shows.
        std::vector<platform::Frame> frames;
        std::map<std::uint64_t, std::size_t> frame_of;
    };

    Role role_for(std::uint64_t retrace) const;
    void enter(std::uint64_t retrace);
    void finish_entering(std::uint64_t retrace, const platform::Frame& frame);
    void queue_due_keys(std::uint64_t retrace, platform::KeyboardController& keyboard);
    void record_up_to(std::uint64_t retrace);
    void keep_frame(std::uint64_t retrace, const platform::Frame& frame);
    bool keyframe_due(std::uint64_t retrace) const;
    bool kept_for_good(std::uint64_t retrace) const;
    void prune_keyframes();
    void drop_keyframes_after(std::uint64_t retrace);
    // Loads the latest keyframe at or before `retrace`.
    void load_keyframe_before(std::uint64_t retrace);
    void after_load(std::uint64_t state_retrace);
    // Runs to `retrace`, which is then played: loads a keyframe unless it lies ahead of the
    // present with no keyframe on the way.
    void go_to(std::uint64_t retrace);
    void branch_here();
    // For a quick load of a state of `at` whose keys part from ours at `parted`: the keyframe
    // to replay from, or nullopt to load the state as it is.
    std::optional<std::uint64_t> keyframe_to_replay_from(std::uint64_t at,
                                                         std::uint64_t parted) const;
    void replay_to_loaded(std::uint64_t from, std::uint64_t at);
    void cut_recording(std::size_t keep);

    TimelineMachine& machine_;
    TimelineConfig config_;
    TimelineRecording* recording_ = nullptr;
    KeyLog log_;
    std::size_t next_key_ = 0;  // the next log key to queue
    std::size_t recorded_ = 0;  // log keys the recording holds
    std::uint64_t keys_changed_ = 0;
    std::map<std::uint64_t, std::vector<std::uint8_t>> keyframes_;
    std::uint64_t present_ = 0;
    std::uint64_t furthest_ = 0;
    std::optional<std::uint64_t> first_retrace_;
    Role role_ = Role::play;
    std::optional<Replay> replay_;
    std::uint64_t next_retrace_ = 1;  // the retrace the machine serves next (a loaded state's)
    bool load_issued_ = false;        // during this retrace
    bool keys_from_power_on_ = true;
    Rewind rewind_;
};

}  // namespace host
