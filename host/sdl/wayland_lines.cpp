#include "host/sdl/wayland_lines.h"

#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>

#include "host/core/errors.h"

namespace host {
namespace {

using LogHandler = void (*)(const char* format, va_list arguments);
using SetLogHandler = void (*)(LogHandler handler);

std::string held_line;
bool window_open = false;

// The library logs from the thread that calls it: SDL's video start and event polling, both on
// the main thread.
extern "C" void take_library_line(const char* format, va_list arguments) {
    char text[512];
    std::vsnprintf(text, sizeof text, format, arguments);
    std::string line = text;
    while (!line.empty() && (line.back() == '\n' || line.back() == '.')) line.pop_back();
    if (line.starts_with("error: ")) line.erase(0, 7);
    if (window_open) {
        std::fprintf(stderr, "mrvosk: Wayland: %s\n", escaped_input(line).c_str());
    } else {
        held_line = line;
    }
}

}  // namespace

// SDL loads libwayland-client itself at run time; loading the same library first gives the one
// copy SDL will use, whose log handler is then ours. The handle stays open with it.
void hold_wayland_library_lines() {
    void* library = ::dlopen("libwayland-client.so.0", RTLD_NOW | RTLD_GLOBAL);
    if (library == nullptr) return;
    const auto set_handler =
        reinterpret_cast<SetLogHandler>(::dlsym(library, "wl_log_set_handler_client"));
    if (set_handler != nullptr) set_handler(take_library_line);
}

std::string held_wayland_library_line() {
    return held_line;
}

void wayland_window_is_open() {
    window_open = true;
}

}  // namespace host
