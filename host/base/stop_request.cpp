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

}  // namespace

void install_stop_request_handlers() {
    struct sigaction action {};
    action.sa_handler = note_stop_request;
    sigemptyset(&action.sa_mask);
    // Interrupted reads and writes go on where they were; the run looks at the flag itself.
    action.sa_flags = SA_RESTART;
    for (const int signal : kStopSignals) {
        // A signal ignored when we start stays ignored: `nohup mrvosk` must survive the hangup.
        struct sigaction before {};
        if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
        sigaction(signal, &action, nullptr);
    }
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);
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
