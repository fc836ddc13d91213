// The program's entry point: start-up, the frame loop, shutdown.
#pragma once

#include "platform/pc.h"

namespace vosk {

extern platform::InterruptHandler saved_keyboard_vector;

void reset_mouse();
// The DOS program's main(): binds the machine, runs start-up, the frame loop and shutdown, and
// returns the exit code (always 0).
int game_main(platform::Pc& pc);

}  // namespace vosk
