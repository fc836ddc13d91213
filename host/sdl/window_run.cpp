#include <SDL.h>

#include <cstdio>
#include <cstdlib>

#include "host/base/errors.h"
#include "host/base/input_file.h"
#include "host/sdl/state_inbox.h"
#include "host/sdl/window_front_end.h"
#include "host/session/runs.h"
#include "host/session/session.h"
#include "host/session/session_states.h"

namespace host {
namespace {

// SDL_Quit after everything else of the window is gone: it also shuts down what SDL started on
// the way (the D-Bus connection, the audio driver's threads).
struct SdlShutdown {
    ~SdlShutdown() { SDL_Quit(); }
};

// A state file for a window that runs already goes there. One read, no more than the largest
// state; the window checks it as a dropped file.
bool open_in_running_window(const std::string& path) {
    const char* runtime_dir = std::getenv("XDG_RUNTIME_DIR");
    if (!state_inbox_path(runtime_dir)) return false;
    const std::optional<std::vector<std::uint8_t>> bytes =
        read_at_most(path, "state", kLargestStateFile);
    if (!bytes)
        throw UsageError("cannot load state " + quoted_input(path) + ": larger than any state");
    if (!hand_to_running_window(runtime_dir, *bytes)) return false;
    std::fprintf(stderr, "mrvosk: %s opened in the running window\n", quoted_input(path).c_str());
    return true;
}

}  // namespace

int run_window(const Options& options) {
    if (opens_only_a_state(options) && open_in_running_window(*options.load_state_path)) return 0;
    // A key script is a recording to watch: the window plays it itself, through the timeline.
    KeyLog watched = KeyLog::from_script(read_key_script(options));
    std::optional<SavedState> start = read_start_state(options);
    const SdlShutdown sdl_shutdown;
    platform::Pc pc(platform::make_paced_time());
    prepare_machine(options, pc);
    // The outputs are opened before the window, so a window that cannot open leaves none behind.
    Session session(options, KeyScript{}, pc);
    if (start) session.load_state(std::move(*start));
    session.set_trace_follows_loads(true);
    SessionStates states(session);
    WindowFrontEnd window(options, pc, states, session.recording(), std::move(watched));
    session.set_front_end(&window);
    session.set_run_ahead(window.run_ahead());
    return session.run();
}

}  // namespace host
