// libwayland-client prints its own lines on standard error ("error: XDG_RUNTIME_DIR is invalid
// or not set in the environment.") when it cannot reach the display, beside the line we give
// for the same failure. This takes its lines while the window opens: the last one becomes part
// of our reason, and when Wayland was only the first of the drivers tried, X11 opens quietly.
#pragma once

#include <string>

namespace host {

// Call before SDL's video starts; does nothing where there is no libwayland-client. After
// `wayland_window_is_open()`, the library's lines go on to standard error in our voice.
void hold_wayland_library_lines();
// The library's last line since, without its newline; empty if none.
std::string held_wayland_library_line();
void wayland_window_is_open();

}  // namespace host
