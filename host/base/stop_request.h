// Signals that ask the program to stop: SIGINT (Ctrl+C), SIGTERM (a desktop logging out, kill)
// and SIGHUP (the terminal closed). Their handlers only note the signal; the run sees it at the
// next retrace and ends the way closing the window does, so every output is left complete.
//
// SIGPIPE is ignored: a pipe whose reader went away is an ordinary write error (EPIPE) on that
// output, reported in one line, while the other outputs are still finished.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace host {

// Call once at start, before anything runs. A stop signal that was ignored when the program
// started (nohup) stays ignored. Until restart_calls_after_stop_requests(), a signal ends a
// blocked system call with EINTR: a reader of the user's files that sees it calls
// stop_if_signalled().
void install_stop_request_handlers();
// Once the run starts (its input read, its outputs open): interrupted calls are restarted.
void restart_calls_after_stop_requests();
// Throws StoppedBySignal (at retrace 0: nothing ran) when a signal has asked to stop.
void stop_if_signalled();

// The signal that asked to stop, or 0 while none has.
int stop_request_signal();

// "SIGINT", "SIGTERM", "SIGHUP", else "signal N".
std::string signal_name(int signal);

// A run that ended because a signal asked it to; its outputs are complete. The exit code is
// 128 + the signal's number, as a shell reports a process the signal ended.
struct StoppedBySignal : std::runtime_error {
    StoppedBySignal(int signal, std::uint64_t retrace);
    int signal;
    int exit_code() const { return 128 + signal; }
};

}  // namespace host
