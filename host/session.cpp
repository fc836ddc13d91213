/*
 * Runs the game on the machine and turns what comes out at each retrace into shots, a WAV file and
 * a trace. The constructor hooks callbacks into the machine, and run() then hands control to the
 * game, so the rest happens inside those callbacks while the game is still on the stack. An error
 * there is stored and thrown as PowerOff to unwind the game; run() finishes the outputs before it
 * reports the error.
 */
#include "host/session.h"

#include <algorithm>
#include <cstdio>

#include "host/errors.h"
#include "host/screenshot.h"
#include "host/trace_format.h"
#include "platform/display_timeline.h"
#include "shell/startup.h"
#include "shell/trace.h"

namespace host {

// Writes a record whenever the game reports a level population or a frame-loop pass.
class Session::TraceFile final : public vosk::TraceListener {
  public:
    TraceFile(const std::string& path, platform::Pc& pc)
        : path_(path), file_(path, std::ios::binary | std::ios::trunc), pc_(pc) {
        if (!file_) throw RunError("cannot write '" + path + "'");
    }
    void on_level_populated() override {
        file_ << format_level_record(vosk::snapshot_state()) << '\n';
    }
    void on_frame_pass() override {
        file_ << format_pass_record(vosk::snapshot_state(), pc_.retraces()) << '\n';
    }
    // Stream errors stick, so this one check after closing also catches a record that failed to
    // write earlier in the run.
    void close() {
        file_.close();
        if (!file_) throw RunError("cannot write '" + path_ + "'");
    }

  private:
    std::string path_;
    std::ofstream file_;
    platform::Pc& pc_;
};

Session::Session(const Options& options, std::vector<KeyEvent> script, platform::Pc& pc)
    : pc_(pc), script_(std::move(script)), shots_(options.shots) {
    max_retraces_ = options.max_retraces;
    if (!max_retraces_ && options.headless) max_retraces_ = kDefaultHeadlessRetraceLimit;
    // save_due_shots and the frame filter look at the front only, so the list must stay in retrace
    // order; requests for the same retrace keep the order they were given in.
    std::stable_sort(shots_.begin(), shots_.end(), [](const ShotRequest& a, const ShotRequest& b) {
        return a.retrace < b.retrace;
    });
    if (options.trace_path) trace_ = std::make_unique<TraceFile>(*options.trace_path, pc_);
    if (options.wav_path) wav_.emplace(*options.wav_path, SpeakerSynth::kSampleRate);

    // The game's output goes to standard output unchanged.
    pc_.set_output_sink(
        [](std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); });
    pc_.set_retrace_listener([this](std::uint64_t retrace, const platform::Frame& frame) {
        on_retrace(retrace, frame);
    });
    // Without a front end a frame is wanted only when a shot is due: with the next shot at 300,
    // retrace 299 answers false and 300 true.
    pc_.set_frame_filter([this](std::uint64_t retrace) {
        return front_end_ != nullptr || (!shots_.empty() && shots_.front().retrace <= retrace);
    });
}

// The listener and the filter capture this session, and the machine outlives it, so they must be
// unhooked here.
Session::~Session() {
    vosk::set_trace_listener(nullptr);
    pc_.set_retrace_listener(nullptr);
    pc_.set_frame_filter(nullptr);
}

// Scripted keys are queued ahead of live ones. The limit is checked last, so a shot asked for at
// the limit's own retrace is still written.
void Session::on_retrace(std::uint64_t retrace, const platform::Frame& frame) {
    script_.queue_due(retrace, pc_.keyboard());
    if (front_end_ != nullptr) front_end_->queue_input(retrace, pc_.keyboard());
    save_due_shots(retrace, frame);
    render_sound(platform::timeline::retrace_start(retrace));
    if (front_end_ != nullptr) front_end_->present(frame);
    if (max_retraces_ && retrace >= *max_retraces_) {
        stop_with_error("the game had not ended by retrace " + std::to_string(*max_retraces_));
    }
}

void Session::save_due_shots(std::uint64_t retrace, const platform::Frame& frame) {
    // Shots at 100, 100 and 250 give two files from the one frame at retrace 100, and the third
    // stays queued.
    while (!shots_.empty() && shots_.front().retrace <= retrace) {
        try {
            save_frame_png(frame, shots_.front().path);
        } catch (const RunError& error) {
            stop_with_error(error.what());
        }
        shots_.erase(shots_.begin());
    }
}

void Session::render_sound(std::uint64_t until_dots) {
    const std::vector<platform::SpeakerChange> changes = pc_.speaker().take_changes();
    if (front_end_ != nullptr) front_end_->play(changes, until_dots);
    if (!wav_) return;
    synth_.add_changes(changes);
    samples_.clear();
    synth_.render_until(until_dots, samples_);
    wav_->write(samples_);
}

// Unwinds the game through the machine, the way the host pulls the plug.
void Session::stop_with_error(std::string message) {
    // PowerOff carries just an exit code, so the text waits here until run() can throw it as a
    // RunError.
    stop_error_ = std::move(message);
    throw platform::PowerOff{1};
}

int Session::run() {
    vosk::set_trace_listener(trace_.get());
    int exit_code = 0;
    try {
        exit_code = vosk::game_main(pc_);
    } catch (const platform::PowerOff& off) {
        exit_code = off.exit_code;
    }
    vosk::set_trace_listener(nullptr);
    // What was written so far is kept complete (the WAV header, the trace's last line) even when
    // the run was stopped.
    finish();
    if (stop_error_) throw RunError(*stop_error_);
    // Shots left over were never reached: with shots at 100 and 900 and a game that ends at 400,
    // the error names 900 and 400.
    if (!shots_.empty()) {
        throw RunError("no shot at retrace " + std::to_string(shots_.front().retrace) +
                       ": the game ended at retrace " + std::to_string(pc_.retraces()));
    }
    return exit_code;
}

void Session::finish() {
    std::fflush(stdout);
    if (trace_) trace_->close();
    if (wav_) {
        // The last retrace rendered sound only up to its own start; this adds the rest before the
        // WAV file is closed.
        render_sound(pc_.now_dots());
        wav_->close();
    }
}

}  // namespace host
