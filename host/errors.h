// The host's failures: each carries the one line that goes to standard error.
#pragma once

#include <stdexcept>

namespace host {

// A bad command line or a malformed input file: reported before the machine is switched on.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Something that went wrong while the machine ran (an output file, the display, a limit).
struct RunError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

}  // namespace host
