// Puts every variable of the game back to the value it has when the program is loaded, so that
// one process can run the game from the start again (the fuzzers run thousands of games in one
// process). It walks the modules' state lists (base/state_list.h).
#pragma once

namespace vosk {

void reset_to_load_state();

}  // namespace vosk
