// vga-replay: plays an I/O script on a freshly powered-on PC and saves the frame the display
// shows at the next vertical retrace, to put the emulated VGA side by side with real hardware.
#include <cstdio>
#include <exception>
#include <string_view>

#include "host/output/png_io.h"
#include "platform/io_script.h"
#include "platform/pc.h"

namespace {

constexpr const char* kUsage =
    "Usage: vga-replay SCRIPT.io OUT.png\n"
    "Runs an I/O script (mode, out, outw, in, write, read, fill, copy, copydown; hexadecimal\n"
    "numbers) on a freshly powered-on machine, then saves the frame displayed at the next\n"
    "vertical retrace as a 320x200 RGB PNG.\n";

int fail(const char* message) {
    std::fprintf(stderr, "vga-replay: %s\n", message);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] == '-') {
            std::fprintf(stderr, "vga-replay: unknown option '%s' (see --help)\n", argv[i]);
            return 2;
        }
    }
    if (argc != 3) {
        std::fputs("vga-replay: expected SCRIPT.io OUT.png (see --help)\n", stderr);
        return 2;
    }
    try {
        const platform::IoScript script = platform::load_io_script(argv[1]);
        platform::Pc pc;
        platform::run_io_script(pc, script);
        pc.run_to_next_retrace();
        host::write_frame_png(argv[2], pc.last_frame());
    } catch (const std::exception& error) {
        return fail(error.what());
    }
    return 0;
}
