#include "host/session/session.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "host/core/errors.h"
#include "host/core/stop_request.h"
#include "host/output/png_io.h"
#include "host/output/trace_format.h"
#include "platform/display_timeline.h"
#include "shell/startup.h"
#include "shell/trace.h"

namespace host {

// Writes a record whenever the game reports a level population or a frame-loop pass.
// The game calls it from inside its frame loop, so a failed write stops the run the way the host
// pulls the plug.
class Session::TraceFile final : public vosk::TraceListener {
  public:
    TraceFile(const std::string& path, Session& session) : file_(path), session_(session) {}
    void on_level_populated() override { write(format_level_record(vosk::snapshot_state())); }
    void on_frame_pass() override {
        write(format_pass_record(vosk::snapshot_state(), session_.pc_.retraces()));
    }
    void close() { file_.close(); }
    void flush() { file_.flush(); }

  private:
    void write(std::string record) {
        record += '\n';
        try {
            file_.write(record);
        } catch (const RunError& error) {
            session_.stop_with_error(error.what());
        }
    }

    OutputFile file_;
    Session& session_;
};

void Session::flush_trace() {
    if (trace_) trace_->flush();
}

Session::Session(const Options& options, KeyScript script, platform::Pc& pc)
    : pc_(pc), script_(std::move(script)) {
    max_retraces_ = options.max_retraces;
    if (!max_retraces_ && options.headless) max_retraces_ = kDefaultHeadlessRetraceLimit;
    if (options.trace_path) trace_ = std::make_unique<TraceFile>(*options.trace_path, *this);
    if (options.wav_path) wav_.emplace(*options.wav_path, SpeakerSynth::kSampleRate);
    if (options.record_path) recording_.emplace(*options.record_path, pc_.calendar_seconds());
    for (const ShotRequest& shot : options.shots) {
        shots_.push_back({shot.retrace, std::make_unique<OutputFile>(shot.path)});
    }
    std::stable_sort(shots_.begin(), shots_.end(), [](const PendingShot& a, const PendingShot& b) {
        return a.retrace < b.retrace;
    });

    // The game's output goes to standard output unchanged. A failed write (a closed pipe) stops
    // the run as any output's does.
    pc_.set_output_sink([this](std::string_view text) {
        if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) {
            stop_with_error("cannot write the game's output: " + system_reason(errno));
        }
    });
    pc_.set_retrace_listener([this](std::uint64_t retrace, const platform::Frame& frame) {
        on_retrace(retrace, frame);
    });
    pc_.set_frame_filter([this](std::uint64_t retrace) {
        return (front_end_ != nullptr && front_end_->wants_frame(retrace)) ||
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
    while (!shots_.empty() && shots_.front().retrace <= retrace) {
        OutputFile& file = *shots_.front().file;
        try {
            file.write(encode_frame_png(frame));
        } catch (const PngError& error) {
            throw RunError("cannot write " + quoted_input(file.path()) + ": " + error.what());
        }
        file.close();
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
    // An output that could not be finished says more than the signal that stopped the run.
    if (stop_error_) throw RunError(*stop_error_);
    if (stop_signal_ != 0) throw StoppedBySignal(stop_signal_, stop_retrace_);
    if (!shots_.empty()) {
        // The shot files that were never reached go away with the session.
        throw RunError("no shot at retrace " + std::to_string(shots_.front().retrace) +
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
    if (wav_) {
        finish_step([&] { render_sound(pc_.now_dots()); });
        finish_step([&] { wav_->close(); });
    }
    if (recording_) {
        finish_step([&] {
            if (stop_signal_ != 0) recording_->note_stop(signal_name(stop_signal_), stop_retrace_);
            recording_->close();
        });
    }
}

}  // namespace host
