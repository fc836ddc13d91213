// The window run of a build made without window support (VOSK_WINDOW=OFF, no SDL2 on the
// machine): one line saying so, and the exit of a bad command line.
#include "host/base/errors.h"
#include "host/session/runs.h"

namespace host {

int run_window(const Options&) {
    throw UsageError("this mrvosk was built without window support; run it with --headless");
}

}  // namespace host
