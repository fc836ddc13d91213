#include "host/base/stop_request.h"

#include <csignal>
#include <cstring>

namespace host {
namespace {

volatile std::sig_atomic_t requested_signal = 0;

// Async-signal-safe: one store. The first signal is the one reported.
extern "C" void note_stop_request(int signal) {
    if (requested_signal == 0) requested_signal = signal;
}

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

bool handlers_installed = false;

void handle_stop_signals(int flags) {
    struct sigaction action {};
    action.sa_handler = note_stop_request;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    for (const int signal : kStopSignals) {
        // A signal ignored when we start stays ignored: `nohup mrvosk` must survive the hangup.
        struct sigaction before {};
        if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
        sigaction(signal, &action, nullptr);
    }
}

void ignore_signal(int signal) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(signal, &ignore, nullptr);
}

}  // namespace

// Until the run starts, a signal breaks off the call it lands in (no SA_RESTART): opening a
// FIFO that has no writer, or reading a device that never ends, waits in the kernel, and only
// EINTR brings the reader back to look at the flag.
void install_stop_request_handlers() {
    handle_stop_signals(0);
    handlers_installed = true;
    ignore_signal(SIGPIPE);
    // A file size limit (ulimit -f) is a write that fails, as a full disk is, not a kill.
    ignore_signal(SIGXFSZ);
}

// From here interrupted reads and writes go on where they were (standard output's stdio, the
// window's libraries); the run looks at the flag itself at every retrace.
void restart_calls_after_stop_requests() {
    if (handlers_installed) handle_stop_signals(SA_RESTART);
}

void stop_if_signalled() {
    if (requested_signal != 0) throw StoppedBySignal(requested_signal, 0);
}

int stop_request_signal() {
    return requested_signal;
}

std::string signal_name(int signal) {
    switch (signal) {
        case SIGINT:
            return "SIGINT";
        case SIGTERM:
            return "SIGTERM";
        case SIGHUP:
            return "SIGHUP";
        default:
            return "signal " + std::to_string(signal);
    }
}

StoppedBySignal::StoppedBySignal(int signal_number, std::uint64_t retrace)
    : std::runtime_error("stopped by " + signal_name(signal_number) + " at retrace " +
                         std::to_string(retrace) + "; every output is complete"),
      signal(signal_number) {}

}  // namespace host
