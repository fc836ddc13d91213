#include "host/sdl/display_lost.h"

#include <SDL.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "host/base/output_file.h"

namespace host {
namespace {

// Xlib's types as far as this needs them: the display is only passed through.
using IoErrorHandler = int (*)(void* display);
using SetIoErrorHandler = IoErrorHandler (*)(IoErrorHandler handler);

// Xlib may not return from here (it would exit itself), and nothing of Xlib or SDL can be used
// any more: the outputs are flushed, one line is written, and the process ends.
int on_lost_display(void*) {
    OutputFile::flush_all_open();
    std::fflush(stdout);
    static const char message[] = "mrvosk: lost the display: the X server went away\n";
    if (::write(STDERR_FILENO, message, sizeof message - 1) < 0) {
        // Nothing is left to tell.
    }
    ::_exit(1);
}

}  // namespace

// SDL loads Xlib itself at run time, so it is looked up in the already loaded library rather
// than linked: the program keeps running where there is no Xlib at all.
void report_lost_display_in_our_voice() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr || std::strcmp(driver, "x11") != 0) return;
    void* xlib = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (xlib == nullptr) return;
    const auto set_handler =
        reinterpret_cast<SetIoErrorHandler>(::dlsym(xlib, "XSetIOErrorHandler"));
    if (set_handler != nullptr) set_handler(on_lost_display);
    ::dlclose(xlib);
}

}  // namespace host
