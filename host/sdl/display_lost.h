// The X server going away under the window. Xlib then calls its "fatal I/O error" handler, whose
// default prints Xlib's own line and exits; SDL offers no hook of its own for it. This installs
// a handler that flushes every open output, says it in mrvosk's voice and exits with 1.
#pragma once

namespace host {

// Call once the window is open (SDL has loaded Xlib by then); does nothing if the window does
// not run on X11.
void report_lost_display_in_our_voice();

}  // namespace host
