// The program's entry point: start-up, the frame loop, shutdown.
#pragma once

#include "shell/state.h"
#include "video/hardware.h"

namespace vosk {

void reset_mouse();
// The DOS program's main(): binds the machine, runs start-up, the frame loop and shutdown, and
// returns the exit code (always 0).
int game_main(hw::Machine& pc);
// The way back into a game whose every variable, and the machine, stand as they were at the top
// of a frame-loop pass (a saved state taken back): binds the machine, runs the frame loop from
// that pass on and shuts down as game_main does.
int resume_game(hw::Machine& pc);

}  // namespace vosk
