// The ways mrvosk runs the game. The headless run is always there; the window run lives in
// host/sdl/ and only in a build with window support (VOSK_WINDOW).
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "host/base/options.h"
#include "host/clip/clip_sink.h"
#include "host/input/key_script.h"
#include "host/state/saved_state.h"
#include "platform/pc.h"

namespace host {

// Both throw UsageError for a malformed input file (before anything runs or is written) and
// RunError for a failed run; otherwise they return the game's exit code.
// `open_clip` makes the --video clip (the program passes the clip library's open_clip); without
// one, --video is refused as in a build without video support.
using ClipOpener = std::function<std::unique_ptr<ClipSink>(const ClipRequest&)>;
int run_headless(const Options& options, const ClipOpener& open_clip = nullptr);
int run_window(const Options& options);

// What every run does before the machine starts: the key script read (so a malformed one stops
// us before any output is made), the calendar and the string-move mode set.
KeyScript read_key_script(const Options& options);
// The --load-state file, read and decoded once (UsageError "cannot load state 'FILE': reason"),
// with the shots and saves it leaves unreachable refused; nothing without --load-state.
std::optional<SavedState> read_start_state(const Options& options);
void prepare_machine(const Options& options, platform::Pc& pc);

}  // namespace host
