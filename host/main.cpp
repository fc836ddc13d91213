// mrvosk: the game in a window, or headless for tests and tools.
//
// Exit codes: the game's own (0) after a normal run or a closed window; 1 when a run failed
// (a retrace limit, an output file, no display); 2 for a bad command line or input file;
// 128 + N when signal N (SIGINT, SIGTERM, SIGHUP) stopped the run, its outputs complete.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "host/base/errors.h"
#include "host/base/file_paths.h"
#include "host/base/options.h"
#include "host/base/standard_streams.h"
#include "host/base/stop_request.h"
#include "host/clip/clip_sink.h"
#include "host/player/key_help.h"
#include "host/session/runs.h"

namespace {

constexpr int kRunFailed = 1;
constexpr int kUsageFailed = 2;

int fail(const char* message, int code) {
    std::fprintf(stderr, "mrvosk: %s\n", message);
    return code;
}

}  // namespace

// Sanitizer builds: SDL 2.26 opens a D-Bus connection (for the screensaver and input methods)
// and never calls dbus_shutdown, so libdbus's own allocations are still live at exit. They are
// not ours; the leak checker ignores them.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}
extern "C" const char* __asan_default_options() {
    return "print_suppressions=0";
}

int main(int argc, char** argv) {
    host::open_closed_standard_streams();
    host::install_stop_request_handlers();
    try {
        const host::Options options =
            host::parse_options(std::vector<std::string>(argv + 1, argv + argc));
        if (options.help) {
            host::write_checked(stdout, host::usage_text(host::window_key_help_text()), "the help");
            return 0;
        }
        if (options.version) {
            host::write_checked(stdout, std::string("mrvosk ") + VOSK_VERSION + "\n",
                                "the version");
            return 0;
        }
        host::check_output_files(options);
        return options.headless ? host::run_headless(options, &host::open_clip)
                                : host::run_window(options);
    } catch (const host::StoppedBySignal& stop) {
        return fail(stop.what(), stop.exit_code());
    } catch (const host::UsageError& error) {
        return fail(error.what(), kUsageFailed);
    } catch (const host::RunError& error) {
        return fail(error.what(), kRunFailed);
    } catch (const std::exception& error) {
        return fail(error.what(), kRunFailed);
    }
}
