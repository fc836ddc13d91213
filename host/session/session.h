// One run of the game on an emulated PC, with everything the command line asked for around it:
// the key script, the screenshots, the WAV file, the trace and the retrace limit. The headless
// runner uses it as it is; the window adds a front end for live input, picture and sound.
//
// All of it happens in the machine's retrace listener, at the start of every vertical retrace,
// in a fixed order: a stop request is looked for, input is queued (script, then window), shots
// are saved, sound is rendered up to the retrace, the front end presents the frame, and the
// limit is checked.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/core/options.h"
#include "host/core/output_file.h"
#include "host/input/key_recording.h"
#include "host/input/key_script.h"
#include "host/output/wav_writer.h"
#include "host/sound/speaker_synth.h"
#include "platform/pc.h"

namespace host {

class FrontEnd {
  public:
    virtual ~FrontEnd() = default;
    // Live key events go into the keyboard here. May throw platform::PowerOff to end the run.
    // Any of these may throw RunError, which stops the run with that message.
    virtual void queue_input(std::uint64_t retrace, platform::KeyboardController& keyboard) = 0;
    // The speaker's changes since the last call; sound is wanted up to `until_dots`.
    virtual void play(const std::vector<platform::SpeakerChange>& changes,
                      std::uint64_t until_dots) = 0;
    virtual void present(const platform::Frame& frame) = 0;
    // Whether the frame of this retrace will be looked at; composing one costs more than a
    // frame's worth of game. A window shows every frame.
    virtual bool wants_frame(std::uint64_t /*retrace*/) { return true; }
};

class Session {
  public:
    // Opens every output file (trace, WAV, shots, key recording); throws RunError if one cannot
    // be created. The ones this run created are removed again if the session is destroyed
    // before anything was written to them.
    Session(const Options& options, KeyScript script, platform::Pc& pc);
    ~Session();

    void set_front_end(FrontEnd* front_end) { front_end_ = front_end; }
    // Hands the trace written so far to its file, for a front end that shows it as it grows.
    void flush_trace();
    // The --record file, for the front end; null without --record.
    KeyRecording* recording() { return recording_ ? &*recording_ : nullptr; }
    // Runs the game to its end; returns its exit code. Throws RunError when the run failed (a
    // limit hit, a shot not taken, an output file that could not be written), StoppedBySignal
    // when a signal stopped it (see stop_request.h).
    int run();

  private:
    class TraceFile;
    struct PendingShot {
        std::uint64_t retrace;
        std::unique_ptr<OutputFile> file;
    };

    void on_retrace(std::uint64_t retrace, const platform::Frame& frame);
    // A stop request (a signal) ends the run here, at a retrace, before this retrace's input, so
    // a replay of the recording with --max-retraces RETRACE stops at the same point.
    void stop_if_requested(std::uint64_t retrace);
    void serve_retrace(std::uint64_t retrace, const platform::Frame& frame);
    void save_due_shots(std::uint64_t retrace, const platform::Frame& frame);
    void render_sound(std::uint64_t until_dots);
    [[noreturn]] void stop_with_error(std::string message);
    void finish();
    // Runs one closing step; its RunError becomes the run's error unless there is one already.
    template <typename Step>
    void finish_step(Step step);

    platform::Pc& pc_;
    KeyScriptPlayer script_;
    std::vector<PendingShot> shots_;  // by retrace
    std::optional<std::uint64_t> max_retraces_;
    std::unique_ptr<TraceFile> trace_;
    std::optional<WavWriter> wav_;
    std::optional<KeyRecording> recording_;
    SpeakerSynth synth_;
    std::vector<std::int16_t> samples_;
    FrontEnd* front_end_ = nullptr;
    std::optional<std::string> stop_error_;
    int stop_signal_ = 0;  // the signal that stopped the run
    std::uint64_t stop_retrace_ = 0;
};

}  // namespace host
