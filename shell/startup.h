// The program's entry point: start-up, the frame loop, shutdown.
#pragma once

#include "platform/pc.h"
#include "shell/state.h"

namespace vosk {

void reset_mouse();
// The DOS program's main(): binds the machine, runs start-up, the frame loop and shutdown, and
// returns the exit code (always 0).
int game_main(platform::Pc& pc);

}  // namespace vosk
