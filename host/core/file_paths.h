// The files a command line names, checked against each other before any of them is opened.
#pragma once

#include "host/core/options.h"

namespace host {

// Throws UsageError "--keys and --trace name the same file 'k.keys'" when an output would
// overwrite an input or another output. Paths are compared as the file system sees them: "./x"
// and "x", "d/../x", a hard link and a symbolic link to the file all name the same file.
void check_files_are_distinct(const Options& options);

}  // namespace host
