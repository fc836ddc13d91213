// The display libraries SDL loads print lines of their own on standard error when they cannot
// reach the display: libwayland "error: XDG_RUNTIME_DIR is invalid or not set in the
// environment.", Xlib "Authorization required, but no authorization protocol specified". They
// come beside the one line we give for the same failure, and neither offers a way to stop them
// (Xlib writes to stderr directly). So while SDL's video starts, standard error goes to a file of
// ours: when the start fails, what the library said becomes part of our reason; when it works,
// the text goes on to standard error as it was.
#pragma once

#include <string>

namespace host {

class HeldLibraryLines {
  public:
    // From here on, standard error (descriptor 2) goes to a file in memory.
    HeldLibraryLines();
    // Standard error is standard error again, and whatever was held is passed on.
    ~HeldLibraryLines();
    HeldLibraryLines(const HeldLibraryLines&) = delete;
    HeldLibraryLines& operator=(const HeldLibraryLines&) = delete;

    // Ends the hold and returns the first line held (without "error: " and the full stop,
    // escaped for our message), which is then not passed on; empty if nothing was said.
    std::string take_first_line();

  private:
    std::string end_hold();

    int saved_stderr_ = -1;
    int held_ = -1;
    std::string text_;
};

}  // namespace host
