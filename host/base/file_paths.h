// The files a command line names, checked against each other before any of them is opened.
#pragma once

#include "host/base/options.h"

namespace host {

// Throws UsageError "--keys and --trace name the same file 'k.keys'" when an output would
// overwrite an input or another output. Paths are compared as the file system sees them: "./x"
// and "x", "d/../x", a hard link and a symbolic link to the file all name the same file.
void check_files_are_distinct(const Options& options);

// Everything above, and what an output can hold, all before any file is opened; throws
// UsageError with the one line:
//   - an output naming standard output's or standard error's file (`--trace /dev/stdout`, or
//     the file `>` sends them to) would mix the game's text or the messages into it; /dev/null
//     and other devices that are not terminals take anything;
//   - the WAV file's header is written last, at its start, so it needs a file it can go back
//     in: a pipe, a socket or a terminal is refused before the run rather than after it;
//   - a clip is written beside its file and renamed into place: it needs a file or nothing,
//     not a pipe, a device or a folder.
void check_output_files(const Options& options);

}  // namespace host
