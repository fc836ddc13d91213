// The program's entry point: start-up, the frame loop, shutdown.
#pragma once

#include "platform/pc.h"
#include "shell/state.h"

namespace vosk {

void reset_mouse();
// The DOS program's main(): binds the machine, runs start-up, the frame loop and shutdown, and
// returns the exit code (always 0).
int game_main(platform::Pc& pc);
// The way back into a game whose every variable, and the machine, stand as they were at the top
// of a frame-loop pass (a saved state taken back): binds the machine, runs the frame loop from
// that pass on and shuts down as game_main does.
int resume_game(platform::Pc& pc);

}  // namespace vosk
