// Runs the real mrvosk binary for program-level tests.
#pragma once

#include <string>

namespace host_test {

// Whether the mrvosk under test was built with its window (VOSK_WINDOW); without, a window run
// is refused with one line and the exit of a bad command line.
#ifndef VOSK_HAS_WINDOW
#define VOSK_HAS_WINDOW 1
#endif
inline constexpr bool kProgramHasWindow = VOSK_HAS_WINDOW;
inline constexpr const char* kNoWindowSupport =
    "this mrvosk was built without window support; run it with --headless";

// Whether it was built with FFmpeg (VOSK_VIDEO); without, --video is refused with one line.
#ifndef VOSK_HAS_VIDEO
#define VOSK_HAS_VIDEO 1
#endif
inline constexpr bool kProgramHasVideo = VOSK_HAS_VIDEO;
inline constexpr const char* kNoVideoSupport = "this mrvosk was built without video support";

struct ProgramResult {
    int exit_code = -1;
    std::string out;  // standard output
    std::string err;  // standard error
};

// The standard streams of a run: standard output and error captured, no input. `{out}` and
// `{err}` stand for the capture files.
inline constexpr const char* kCapturedStreams = ">{out} 2>{err} </dev/null";

// Runs `env_prefix mrvosk args streams` through the shell; `tag` names the capture files.
ProgramResult run_mrvosk(const std::string& args, const std::string& tag,
                         const std::string& env_prefix = "",
                         const std::string& streams = kCapturedStreams);
// A file under the test output directory with the given contents; returns its path.
std::string write_output_file(const std::string& name, const std::string& contents);
std::string output_path(const std::string& name);
std::string read_file(const std::string& path);

}  // namespace host_test
