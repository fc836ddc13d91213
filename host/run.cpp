#include "host/run.h"

#include <cstdlib>
#include <string_view>

#include "host/errors.h"
#include "host/key_script.h"
#include "host/session.h"
#include "host/window_front_end.h"
#include "platform/pc.h"

namespace host {
namespace {

KeyScript read_script(const Options& options) {
    if (!options.keys_path) return {};
    return load_key_script(*options.keys_path);
}

void set_calendar(const Options& options, platform::Pc& pc) {
    if (options.calendar_time) pc.set_calendar_base(*options.calendar_time);
}

// MRVOSK_STRING_MOVES=bytes makes the machine run every string move as the plain loop of
// single reads and writes; a test runs the game both ways and compares every output.
void choose_string_moves(platform::Pc& pc) {
    const char* how = std::getenv("MRVOSK_STRING_MOVES");
    if (how == nullptr || std::string_view(how) == "wide") return;
    if (std::string_view(how) != "bytes") {
        throw UsageError("MRVOSK_STRING_MOVES: expected 'wide' or 'bytes', got " +
                         quoted_input(how));
    }
    pc.set_string_moves(platform::Pc::StringMoves::ByteLoop);
}

void prepare_machine(const Options& options, platform::Pc& pc) {
    set_calendar(options, pc);
    choose_string_moves(pc);
}

}  // namespace

int run_headless(const Options& options) {
    KeyScript script = read_script(options);
    platform::Pc pc(platform::make_virtual_time());
    prepare_machine(options, pc);
    Session session(options, std::move(script), pc);
    return session.run();
}

// SDL_Quit after everything else of the window is gone: it also shuts down what SDL started on
// the way (the D-Bus connection, the audio driver's threads).
struct SdlShutdown {
    ~SdlShutdown() { SDL_Quit(); }
};

int run_window(const Options& options) {
    KeyScript script = read_script(options);
    const SdlShutdown sdl_shutdown;
    platform::Pc pc(platform::make_paced_time());
    prepare_machine(options, pc);
    // The outputs are opened before the window, so a window that cannot open leaves none behind.
    Session session(options, std::move(script), pc);
    WindowFrontEnd window(options, pc, session.recording());
    session.set_front_end(&window);
    return session.run();
}

}  // namespace host
