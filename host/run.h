// The two ways mrvosk runs the game.
#pragma once

#include "host/options.h"

namespace host {

// Both throw UsageError for a malformed input file (before anything runs or is written) and
// RunError for a failed run; otherwise they return the game's exit code.
int run_headless(const Options& options);
int run_window(const Options& options);

}  // namespace host
