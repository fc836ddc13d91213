// Standard input, output and error as the program starts.
#pragma once

#include <cstdio>
#include <string>

namespace host {

// A descriptor 0, 1 or 2 that was closed when the program started (`mrvosk >&-`) is opened on
// /dev/null, so that no output file opened later takes its number and has the game's text or
// a warning written into it.
void open_closed_standard_streams();

// Writes `text` to `stream` and flushes it; throws RunError "cannot write WHAT: reason" when any
// of it failed (a full disk, a closed pipe).
void write_checked(std::FILE* stream, const std::string& text, const char* what);

}  // namespace host
