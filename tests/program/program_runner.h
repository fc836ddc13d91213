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

// Runs `env_prefix mrvosk args streams` through the shell in the case's folder (so a relative
// name in `args` is the case's own file, and a message names it whole); `tag` names the capture
// files there.
ProgramResult run_mrvosk(const std::string& args, const std::string& tag,
                         const std::string& env_prefix = "",
                         const std::string& streams = kCapturedStreams);
// The folder the running test case writes in, made if need be: SUITE/CASE under the test output
// directory. ctest runs every case as a process of its own, side by side with the others, so a
// case that wrote where another reads would read its half-written file; outside a case (a global
// set-up) it is the output directory itself.
std::string case_output_folder();
// `name` in the running case's folder (the folders `name` names are the caller's to make).
std::string output_path(const std::string& name);
// A file in the running case's folder with the given contents; returns its path.
std::string write_output_file(const std::string& name, const std::string& contents);
std::string read_file(const std::string& path);

}  // namespace host_test
