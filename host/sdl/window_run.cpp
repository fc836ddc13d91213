#include <SDL.h>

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

}  // namespace

int run_window(const Options& options) {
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
