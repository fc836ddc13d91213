#include "host/session/session.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "host/base/errors.h"
#include "host/base/stop_request.h"
#include "host/base/whole_file.h"
#include "host/output/png_io.h"
#include "host/output/trace_format.h"
#include "host/state/game_variables.h"
#include "platform/display_timeline.h"
#include "shell/startup.h"
#include "shell/trace.h"

namespace host {

// Writes a record whenever the game reports a level population or a frame-loop pass.
// The game calls it from inside its frame loop, so a failed write stops the run the way the host
// pulls the plug.
class Session::TraceFile {
  public:
    TraceFile(const std::string& path, Session& session) : file_(path), session_(session) {}
    void close() { file_.close(); }
    void flush() { file_.flush(); }
    // A state of `retrace` was taken back: the records written from that retrace's start on
    // belong to a timeline that is gone, and are written again as the run goes on.
    void cut_from(std::uint64_t retrace) {
        const auto first =
            std::lower_bound(marks_.begin(), marks_.end(), retrace,
                             [](const Mark& mark, std::uint64_t r) { return mark.retrace < r; });
        if (first == marks_.end()) return;
        written_ = first->offset;
        marks_.erase(first, marks_.end());
        try {
            if (session_.trace_cut_) {
                file_.flush();
                session_.trace_cut_(written_);
            } else {
                file_.cut_to(written_);
            }
        } catch (const RunError& error) {
            session_.stop_with_error(error.what());
        }
    }

    // A record written during `retrace`.
    void write(std::string record, std::uint64_t retrace) {
        record += '\n';
        if (session_.trace_follows_loads_ && (marks_.empty() || marks_.back().retrace < retrace))
            marks_.push_back({retrace, written_});
        written_ += record.size();
        try {
            file_.write(record);
        } catch (const RunError& error) {
            session_.stop_with_error(error.what());
        }
    }

  private:
    // Where the records of each retrace begin in the file; kept only for a trace that follows
    // loads, as nothing else is ever cut (a headless trace of a long run would keep 16 bytes a
    // retrace for nothing).
    struct Mark {
        std::uint64_t retrace;
        std::uint64_t offset;
    };

    OutputFile file_;
    Session& session_;
    std::uint64_t written_ = 0;
    std::vector<Mark> marks_;
};

// The game's calls at level populations and pass tops: where start points are taken, and where the
// trace (not while a state is replayed) is written.
class Session::PassWatch final : public vosk::TraceListener {
  public:
    explicit PassWatch(Session& session) : session_(session) {}
    void on_level_populated() override {
        if (tracing()) session_.write_trace(format_level_record(vosk::snapshot_state()));
    }
    void on_frame_pass() override {
        session_.at_pass_top();
        if (tracing()) {
            session_.write_trace(
                format_pass_record(vosk::snapshot_state(), session_.pc_.retraces()));
        }
    }

  private:
    bool tracing() const {
        return (session_.trace_ || session_.collected_trace_ != nullptr) && !session_.replay_;
    }

    Session& session_;
};

void Session::flush_trace() {
    if (trace_) trace_->flush();
}

void Session::write_trace(std::string record) {
    if (collected_trace_ != nullptr) {
        collected_trace_->push_back({pc_.retraces(), std::move(record)});
    } else {
        trace_->write(std::move(record), pc_.retraces());
    }
}

void Session::replace_trace(std::span<const TraceRecord> records) {
    if (!trace_) return;
    trace_->cut_from(0);
    for (const TraceRecord& record : records) trace_->write(record.line, record.retrace);
}

namespace {

// The whole files due at retraces (shots, states), in retrace order. Each is checked now, so that
// a path that cannot be written fails before the game runs.
template <typename Request>
std::vector<Request> checked_by_retrace(const std::vector<Request>& requests) {
    std::vector<Request> due;
    for (const Request& request : requests) {
        check_whole_file_target(request.path);
        due.push_back(request);
    }
    std::stable_sort(due.begin(), due.end(),
                     [](const Request& a, const Request& b) { return a.retrace < b.retrace; });
    return due;
}

}  // namespace

Session::Session(const Options& options, KeyScript script, platform::Pc& pc)
    : pc_(pc),
      script_(std::move(script)),
      keeps_states_(!options.headless || !options.state_saves.empty() ||
                    options.load_state_path.has_value()),
      pass_watch_(std::make_unique<PassWatch>(*this)) {
    max_retraces_ = options.max_retraces;
    if (!max_retraces_ && options.headless) max_retraces_ = kDefaultHeadlessRetraceLimit;
    if (options.trace_path) trace_ = std::make_unique<TraceFile>(*options.trace_path, *this);
    if (options.wav_path) wav_.emplace(*options.wav_path, SpeakerSynth::kSampleRate);
    if (options.record_path) {
        recording_.emplace(*options.record_path, pc_.calendar_base(), options.load_state_path);
    }
    shots_ = checked_by_retrace(options.shots);
    state_saves_ = checked_by_retrace(options.state_saves);

    // The game's output goes to standard output unchanged (what a replay prints was printed). A
    // failed write (a closed pipe) stops the run as any output's does.
    pc_.set_output_sink([this](std::string_view text) {
        if (replay_) return;
        if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) {
            stop_with_error("cannot write the game's output: " + system_reason(errno));
        }
    });
    pc_.set_retrace_listener([this](std::uint64_t retrace, const platform::Frame& frame) {
        on_retrace(retrace, frame);
    });
    // While the run-ahead's picture is shown, the run's own frame is composed only for a clip
    // or a shot: the copy composes one a retrace, and the run's would be seen by no one.
    pc_.set_frame_filter([this](std::uint64_t retrace) {
        if (replay_) return retrace == replay_->retrace;
        const bool front_end_wants =
            front_end_ != nullptr && front_end_->wants_frame(retrace) &&
            (!ahead_ || !ahead_->showing() || front_end_->wants_machine_frame());
        return clip_ != nullptr || front_end_wants ||
               (!shots_.empty() && shots_.front().retrace <= retrace);
    });
}

Session::~Session() {
    vosk::set_trace_listener(nullptr);
    pc_.set_retrace_listener(nullptr);
    pc_.set_frame_filter(nullptr);
}

void Session::on_retrace(std::uint64_t retrace, const platform::Frame& frame) {
    try {
        serve_retrace(retrace, frame);
    } catch (const RunError& error) {
        stop_with_error(error.what());
    }
}

void Session::stop_if_requested(std::uint64_t retrace) {
    if (const int signal = stop_request_signal(); signal != 0) {
        stop_signal_ = signal;
        stop_retrace_ = retrace;
        throw platform::PowerOff{128 + signal};
    }
}

void Session::serve_retrace(std::uint64_t retrace, const platform::Frame& frame) {
    stop_if_requested(retrace);
    if (replay_) {
        replay_retrace(retrace);
        if (replay_) {
            stop_at_retrace_limit(retrace);
            return;
        }
    } else {
        queue_input(retrace);
    }
    save_due_shots(retrace, frame);
    render_sound(platform::timeline::retrace_start(retrace));
    // The sound up to this retrace is in; the clip's next samples are those of this frame.
    if (clip_) clip_->add_frame(frame);
    save_due_states(retrace);
    if (front_end_ != nullptr) {
        picture_ahead_ = 0;  // for a retrace not played, the frame goes as it is
        front_end_->present(front_end_->plays(retrace) ? picture() : frame);
    }
    stop_at_retrace_limit(retrace);
    if (pending_load_) throw LoadNow{};
}

// The silent replay of a state counts against the limit as the run does.
void Session::stop_at_retrace_limit(std::uint64_t retrace) {
    if (max_retraces_ && retrace >= *max_retraces_) {
        stop_with_error("the game had not ended by retrace " + std::to_string(*max_retraces_));
    }
}

void Session::queue_input(std::uint64_t retrace) {
    queued_before_input_ = pc_.keyboard().queued();
    script_.queue_due(retrace, pc_.keyboard());
    if (front_end_ != nullptr) front_end_->queue_input(retrace, pc_.keyboard());
    note_queued_bytes(retrace);
}

// Nothing takes bytes out of the keyboard while the listener runs, so what it queued is the end
// of the queue.
void Session::append_keys_queued_since_input(std::vector<QueuedByte>& keys,
                                             std::uint64_t retrace) const {
    const std::size_t queued = pc_.keyboard().queued();
    if (queued <= queued_before_input_) return;
    for (const std::uint8_t byte : pc_.keyboard().newest(queued - queued_before_input_)) {
        keys.push_back({retrace, byte});
    }
}

void Session::note_queued_bytes(std::uint64_t retrace) {
    if (keeps_states_) append_keys_queued_since_input(keys_since_start_, retrace);
    queued_before_input_ = pc_.keyboard().queued();
}

// A retrace of a state being taken back: its keys go in as they went in the run that saved it,
// and the sound up to it was rendered there. At the state's retrace the run is back.
void Session::replay_retrace(std::uint64_t retrace) {
    Replay& replay = *replay_;
    queued_before_input_ = pc_.keyboard().queued();
    for (; replay.next_key < replay.keys.size() && replay.keys[replay.next_key].retrace == retrace;
         ++replay.next_key) {
        pc_.keyboard().enqueue(replay.keys[replay.next_key].byte);
    }
    note_queued_bytes(retrace);
    pc_.speaker().take_changes();
    if (retrace < replay.retrace) return;

    synth_.restore_state(replay.sound);
    replay_.reset();
    pc_.time().set_fast_forward(false);
    script_.seek_after(retrace);
    if (ahead_) ahead_->restart();
    if (trace_ && trace_follows_loads_) trace_->cut_from(retrace);
    if (front_end_ != nullptr) front_end_->state_loaded(retrace);
}

void Session::at_pass_top() {
    if (!keeps_states_) return;
    const bool due = start_point_.point == StartPoint::power_on ||
                     pc_.retraces() >= start_point_.machine.retraces + kStartPointSpacing;
    if (!due) return;
    start_point_.point = StartPoint::frame_loop_top;
    start_point_.machine = pc_.save_state();
    start_point_.game = game_variables_now();
    keys_since_start_.clear();
}

std::vector<std::uint8_t> Session::save_state(StateCompression compression) const {
    return encode_state(state_now(), compression);
}

SavedState Session::state_now() const {
    if (!keeps_states_) {
        throw RunError(
            "this run keeps no states (a headless run needs --save-state or --load-state)");
    }
    std::vector<QueuedByte> keys = keys_since_start_;
    append_keys_queued_since_input(keys, pc_.retraces());
    // The sound as it stands once this retrace's part is rendered, whether that has happened yet
    // or not.
    SpeakerSynth sound = synth_;
    sound.add_changes(pc_.speaker().pending_changes());
    sound.advance_until(platform::timeline::retrace_start(pc_.retraces()));
    return {start_point_, std::move(keys), pc_.retraces(), sound.save_state(), std::nullopt};
}

const platform::Frame& FrontEnd::picture_now(const platform::Frame& machine_frame) const {
    return session_ != nullptr ? session_->picture() : machine_frame;
}

std::uint64_t FrontEnd::picture_ahead() const {
    return session_ != nullptr ? session_->picture_ahead() : 0;
}

void Session::set_run_ahead(int retraces) {
    if (retraces != 0 && !keeps_states_) {
        throw RunError("run-ahead needs a run that keeps states (a window or a page)");
    }
    if (!ahead_) ahead_ = std::make_unique<RunAhead>(0);
    ahead_->set_retraces(retraces);
}

const platform::Frame& Session::picture() {
    picture_ahead_ = 0;
    if (ahead_ && ahead_->retraces() != 0 && running_ && !replay_) {
        const std::uint64_t retrace = pc_.retraces();
        std::vector<QueuedByte> with_this_retrace;
        std::span<const QueuedByte> keys = keys_since_start_;
        if (pc_.keyboard().queued() > queued_before_input_) {
            with_this_retrace = keys_since_start_;
            append_keys_queued_since_input(with_this_retrace, retrace);
            keys = with_this_retrace;
        }
        if (const platform::Frame* ahead = ahead_->picture({start_point_, keys, retrace})) {
            picture_ahead_ = static_cast<std::uint64_t>(ahead_->retraces());
            return *ahead;
        }
    }
    return pc_.last_frame();
}

void Session::load_state(std::span<const std::uint8_t> bytes) {
    pending_load_ = decode_state(bytes);
}

void Session::load_state(SavedState state) {
    pending_load_ = std::move(state);
}

void Session::start_replay(SavedState state) {
    pc_.restore_state(state.start.machine);
    restore_game_variables(state.start.game);
    start_point_ = std::move(state.start);
    keys_since_start_.clear();
    pc_.time().set_fast_forward(true);
    replay_ = Replay{state.retrace, std::move(state.keys), 0, std::move(state.sound)};
}

int Session::enter_game() {
    return start_point_.point == StartPoint::power_on ? vosk::game_main(pc_)
                                                      : vosk::resume_game(pc_);
}

void Session::save_due_states(std::uint64_t retrace) {
    while (!state_saves_.empty() && state_saves_.front().retrace <= retrace) {
        const std::vector<std::uint8_t> bytes = save_state();
        write_whole_file(
            state_saves_.front().path,
            std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        state_saves_.erase(state_saves_.begin());
    }
}

void Session::save_due_shots(std::uint64_t retrace, const platform::Frame& frame) {
    while (!shots_.empty() && shots_.front().retrace <= retrace) {
        const std::string& path = shots_.front().path;
        std::string png;
        try {
            png = encode_frame_png(frame);
        } catch (const PngError& error) {
            throw RunError("cannot write " + quoted_input(path) + ": " + error.what());
        }
        write_whole_file(path, png);
        shots_.erase(shots_.begin());
    }
}

// A session that keeps states follows the sound even without a WAV file: a state carries the
// synthesizer, so that a run with --wav that takes it back goes on sample for sample.
void Session::render_sound(std::uint64_t until_dots) {
    const std::vector<platform::SpeakerChange> changes = pc_.speaker().take_changes();
    if (front_end_ != nullptr) front_end_->play(changes, until_dots);
    if (!wav_ && !clip_ && !keeps_states_) return;
    synth_.add_changes(changes);
    if (!wav_ && !clip_) {
        synth_.advance_until(until_dots);
        return;
    }
    samples_.clear();
    synth_.render_until(until_dots, samples_);
    if (wav_) wav_->write(samples_);
    if (clip_) clip_->add_samples(samples_);
}

// Unwinds the game through the machine, the way the host pulls the plug.
void Session::stop_with_error(std::string message) {
    stop_error_ = std::move(message);
    throw platform::PowerOff{1};
}

int Session::run() {
    // The input is read and the outputs are open: no call of the run waits for a signal now.
    restart_calls_after_stop_requests();
    vosk::set_trace_listener(pass_watch_.get());
    // Every run starts from the variables' load values, as when DOS loads the program, whatever
    // ran in this process before: a game that ended on Esc left the key down in its own table.
    std::vector<std::uint8_t> at_load = game_variables_at_load();
    restore_game_variables(at_load);
    if (keeps_states_) start_point_ = {StartPoint::power_on, pc_.save_state(), std::move(at_load)};
    int exit_code = 0;
    running_ = true;
    for (bool running = true; running;) {
        try {
            if (pending_load_) {
                start_replay(std::move(*pending_load_));
                pending_load_.reset();
            }
            exit_code = enter_game();
            running = false;
        } catch (const LoadNow&) {
            // Unwound: the loop takes the state back and enters the game again.
        } catch (const platform::PowerOff& off) {
            exit_code = off.exit_code;
            running = false;
        }
    }
    running_ = false;
    vosk::set_trace_listener(nullptr);
    if (replay_ && !stop_error_ && stop_signal_ == 0) {
        stop_error_ = "the game ended at retrace " + std::to_string(pc_.retraces()) +
                      ", before the state's retrace " + std::to_string(replay_->retrace);
        replay_.reset();
        pc_.time().set_fast_forward(false);
    }
    // What was written so far is kept complete (the WAV header, the trace's last line) even when
    // the run was stopped.
    finish();
    // An output that could not be finished says more than the signal that stopped the run.
    if (stop_error_) throw RunError(*stop_error_);
    if (stop_signal_ != 0) throw StoppedBySignal(stop_signal_, stop_retrace_);
    if (!shots_.empty()) {
        // The shot files that were never reached go away with the session.
        throw RunError("no shot at retrace " + std::to_string(shots_.front().retrace) +
                       ": the game ended at retrace " + std::to_string(pc_.retraces()));
    }
    if (!state_saves_.empty()) {
        throw RunError("no state at retrace " + std::to_string(state_saves_.front().retrace) +
                       ": the game ended at retrace " + std::to_string(pc_.retraces()));
    }
    return exit_code;
}

template <typename Step>
void Session::finish_step(Step step) {
    try {
        step();
    } catch (const RunError& error) {
        if (!stop_error_) stop_error_ = error.what();
    }
}

void Session::finish() {
    finish_step([&] {
        if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
            throw RunError("cannot write the game's output: " + system_reason(errno));
        }
    });
    if (trace_) finish_step([&] { trace_->close(); });
    if (wav_ || clip_) finish_step([&] { render_sound(pc_.now_dots()); });
    if (wav_) finish_step([&] { wav_->close(); });
    if (clip_) finish_step([&] { clip_->finish(); });
    if (recording_) {
        finish_step([&] {
            if (stop_signal_ != 0) recording_->note_stop(signal_name(stop_signal_), stop_retrace_);
            recording_->close();
        });
    }
}

}  // namespace host
