// One run of the game on an emulated PC, with everything the command line asked for around it:
// the key script, the screenshots, the WAV file, the trace and the retrace limit. The headless
// runner uses it as it is; the window adds a front end for live input, picture and sound.
//
// All of it happens in the machine's retrace listener, at the start of every vertical retrace,
// in a fixed order: a stop request is looked for, input is queued (script, then window), shots
// are saved, sound is rendered up to the retrace, states are saved, the front end presents the
// frame, the limit is checked, and a state asked to be loaded is taken back.
//
// Saved states (host/state/saved_state.h): the session keeps the last start point a state can
// replay from (power-on, then the top of a frame-loop pass every kStartPointSpacing retraces or
// more) and the key bytes queued since. Taking a state back unwinds the game the way the end of a
// run does, puts the machine and the game back at the state's start point, enters the game there
// and replays silently (no output, shots, trace, sound or front end) to the state's retrace, from
// where the run goes on exactly as the run that saved it did.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/ahead/run_ahead.h"
#include "host/base/options.h"
#include "host/base/output_file.h"
#include "host/clip/clip_sink.h"
#include "host/input/key_recording.h"
#include "host/input/key_script.h"
#include "host/output/wav_writer.h"
#include "host/sound/speaker_synth.h"
#include "host/state/saved_state.h"
#include "platform/pc.h"

namespace host {

class Session;

class FrontEnd {
  public:
    virtual ~FrontEnd() = default;
    // Live key events go into the keyboard here. May throw platform::PowerOff to end the run.
    // Any of these may throw RunError, which stops the run with that message.
    virtual void queue_input(std::uint64_t retrace, platform::KeyboardController& keyboard) = 0;
    // The speaker's changes since the last call; sound is wanted up to `until_dots`.
    virtual void play(const std::vector<platform::SpeakerChange>& changes,
                      std::uint64_t until_dots) = 0;
    // The picture of the retrace: its own frame, or with run-ahead the one ahead of it.
    virtual void present(const platform::Frame& frame) = 0;
    // Whether this retrace is played to the player as it comes, rather than replayed on the way
    // to another (a seek, a rewind's stretch): only a played retrace's picture looks ahead.
    virtual bool plays(std::uint64_t /*retrace*/) { return true; }
    // Whether the machine's own frame is wanted too while the run-ahead's is presented (a test
    // that compares them); otherwise it is not composed then.
    virtual bool wants_machine_frame() { return false; }
    // Whether the frame of this retrace will be looked at; composing one costs more than a
    // frame's worth of game. A window shows every frame.
    virtual bool wants_frame(std::uint64_t /*retrace*/) { return true; }
    // A state was taken back: the run stands at the end of `retrace`'s input, and this retrace's
    // frame is presented next. Whatever the front end keeps by retrace (its key recording, a
    // history) is from a timeline that now ends there. The retrace's queue_input is not called
    // again: its input is part of the state.
    virtual void state_loaded(std::uint64_t /*retrace*/) {}

  protected:
    // The picture of the retrace the run stands at, as the player is shown it (Session::picture),
    // for a front end that shows it again (a pause); `machine_frame` (the machine's last frame)
    // when the front end serves no session.
    const platform::Frame& picture_now(const platform::Frame& machine_frame) const;
    // How many retraces ahead of the run the last picture_now() or present() picture was (the
    // run-ahead's frame), 0 when it was the run's own.
    std::uint64_t picture_ahead() const;

  private:
    friend class Session;
    Session* session_ = nullptr;
};

class Session {
  public:
    // Opens every output file (trace, WAV, shots, key recording); throws RunError if one cannot
    // be created. The ones this run created are removed again if the session is destroyed
    // before anything was written to them.
    Session(const Options& options, KeyScript script, platform::Pc& pc);
    ~Session();

    void set_front_end(FrontEnd* front_end) {
        front_end_ = front_end;
        if (front_end != nullptr) front_end->session_ = this;
    }
    // Run-ahead of 0 to RunAhead::kMostRetraces retraces (host/ahead/run_ahead.h): what the front
    // end is given to present, never what is heard, traced, recorded or saved. At any time; a run
    // that keeps no states (a headless one) throws RunError for anything but 0.
    void set_run_ahead(int retraces);
    int run_ahead() const { return ahead_ ? ahead_->retraces() : 0; }
    // The picture of the retrace the run stands at, as the player is shown it: the frame, or with
    // run-ahead the frame that many retraces ahead with the keys queued so far. For a front end
    // that shows it again (a pause); the same picture present() was or will be given.
    const platform::Frame& picture();
    // How many retraces ahead of the run the last picture() was: 0 for the run's own frame.
    std::uint64_t picture_ahead() const { return picture_ahead_; }
    // How often the run-ahead started again from the run (a key, a jump), for the tests.
    std::uint64_t run_ahead_restarts() const { return ahead_ ? ahead_->restarts() : 0; }
    // The --video clip, set before run(): from the first retrace the run shows (power-on, or the
    // state it starts from) it gets every frame and the sound; the run finishes it at the end.
    void set_clip(std::unique_ptr<ClipSink> clip) { clip_ = std::move(clip); }
    // Hands the trace written so far to its file, for a front end that shows it as it grows.
    void flush_trace();
    // The --record file, for the front end; null without --record.
    KeyRecording* recording() { return recording_ ? &*recording_ : nullptr; }
    // Runs the game to its end; returns its exit code. Throws RunError when the run failed (a
    // limit hit, a shot not taken, an output file that could not be written), StoppedBySignal
    // when a signal stopped it (see stop_request.h).
    int run();

    // The calendar seconds the clock of the run began at (a loaded state's run's, after a load).
    std::int64_t calendar_seconds() const { return pc_.calendar_base(); }
    // The retrace the run stands at (the last one begun).
    std::uint64_t retrace() const { return pc_.retraces(); }
    // A state file of this retrace, standing after the input queued so far; call it from a front
    // end's queue_input or present. Throws RunError if the session keeps no states (a headless run
    // without --save-state or --load-state).
    std::vector<std::uint8_t> save_state(
        StateCompression compression = StateCompression::deflate) const;
    // Checks the state now (StateError with the reason, nothing changed) and takes it back at the
    // end of this retrace's service (or, before run(), as the run starts). From then on the run
    // goes on as the run that saved it did after the state's retrace; a key script goes on with
    // its events after that retrace.
    void load_state(std::span<const std::uint8_t> bytes);
    // The state of this retrace as save_state() would write it, and one to take back as
    // load_state() does: for a front end that keeps the states it made and knows them again.
    SavedState state_now() const;
    void load_state(SavedState state);
    bool keeps_states() const { return keeps_states_; }
    // The synthesizer as the states keep it. A front end with one of its own takes it over when a
    // state is taken back (FrontEnd::state_loaded), so that its sound goes on as the state's.
    SpeakerSynth::State sound_state() const { return synth_.save_state(); }
    // A window's trace follows the timeline the player ends on, as its recording does: a state
    // taken back cuts off what was written from its retrace on. Otherwise the trace keeps every
    // stretch of the run, one after the other.
    // `cut`, when given, cuts the trace instead (to its first `bytes`), for a trace that is not a
    // file that can be cut (the page's device). Set before run().
    using TraceCut = std::function<void(std::uint64_t bytes)>;
    void set_trace_follows_loads(bool follows, TraceCut cut = nullptr) {
        trace_follows_loads_ = follows;
        trace_cut_ = std::move(cut);
    }

    // A trace record and the retrace it was written in.
    struct TraceRecord {
        std::uint64_t retrace;
        std::string line;
    };
    // The trace goes into `records` instead of a file: for a run played again inside another
    // whose trace it is to become. Set before run().
    void collect_trace(std::vector<TraceRecord>* records) { collected_trace_ = records; }
    // Whether the trace is cut back as states are taken back (set_trace_follows_loads).
    bool trace_follows_loads() const { return trace_ && trace_follows_loads_; }
    // The trace holds exactly `records` now: before a state of another run is taken back, that
    // run's records from power-on, as a replay of the recording that now begins there writes them.
    void replace_trace(std::span<const TraceRecord> records);

    // The top of a frame-loop pass is a start point when at least this many retraces have passed
    // since the last one: a load replays at most about this many retraces of play.
    static constexpr std::uint64_t kStartPointSpacing = 64;

  private:
    class TraceFile;
    class PassWatch;
    // A state being taken back: replayed up to its retrace.
    struct Replay {
        std::uint64_t retrace;
        std::vector<QueuedByte> keys;
        std::size_t next_key = 0;
        SpeakerSynth::State sound;
    };
    // Thrown from the retrace listener to unwind the game when a state is to be taken back.
    struct LoadNow {};

    void on_retrace(std::uint64_t retrace, const platform::Frame& frame);
    void write_trace(std::string record);
    // A stop request (a signal) ends the run here, at a retrace, before this retrace's input, so
    // a replay of the recording with --max-retraces RETRACE stops at the same point.
    void stop_if_requested(std::uint64_t retrace);
    void serve_retrace(std::uint64_t retrace, const platform::Frame& frame);
    // Queues the script's and the front end's input of a retrace, noting the bytes for states.
    void queue_input(std::uint64_t retrace);
    void replay_retrace(std::uint64_t retrace);
    void stop_at_retrace_limit(std::uint64_t retrace);
    void note_queued_bytes(std::uint64_t retrace);
    // Appends the bytes queued since this retrace's input began, as keys of `retrace`.
    void append_keys_queued_since_input(std::vector<QueuedByte>& keys, std::uint64_t retrace) const;
    void save_due_shots(std::uint64_t retrace, const platform::Frame& frame);
    void save_due_states(std::uint64_t retrace);
    void at_pass_top();
    void start_replay(SavedState state);
    int enter_game();
    void render_sound(std::uint64_t until_dots);
    [[noreturn]] void stop_with_error(std::string message);
    void finish();
    // Runs one closing step; its RunError becomes the run's error unless there is one already.
    template <typename Step>
    void finish_step(Step step);

    platform::Pc& pc_;
    KeyScriptPlayer script_;
    std::vector<ShotRequest> shots_;  // by retrace
    std::optional<std::uint64_t> max_retraces_;
    std::unique_ptr<TraceFile> trace_;
    std::optional<WavWriter> wav_;
    std::unique_ptr<ClipSink> clip_;
    std::optional<KeyRecording> recording_;
    SpeakerSynth synth_;
    std::vector<std::int16_t> samples_;
    FrontEnd* front_end_ = nullptr;
    std::optional<std::string> stop_error_;
    int stop_signal_ = 0;  // the signal that stopped the run
    std::uint64_t stop_retrace_ = 0;

    // States.
    bool keeps_states_;
    std::unique_ptr<PassWatch> pass_watch_;
    std::vector<StateSaveRequest> state_saves_;  // by retrace
    ReplayStart start_point_;
    std::vector<QueuedByte> keys_since_start_;
    std::size_t queued_before_input_ = 0;  // the keyboard queue's length as this retrace began
    std::optional<SavedState> pending_load_;
    std::optional<Replay> replay_;
    std::unique_ptr<RunAhead> ahead_;
    std::uint64_t picture_ahead_ = 0;
    bool running_ = false;  // inside run(): the game is there to run ahead of
    bool trace_follows_loads_ = false;
    TraceCut trace_cut_;
    std::vector<TraceRecord>* collected_trace_ = nullptr;
};

}  // namespace host
