// Key scripts of any bytes: either a documented error in one short line, or a script whose
// player queues every byte of every event, in retrace order, and no other.
#include <cstdint>
#include <sstream>
#include <string>

#include "fuzz/fuzz_failure.h"
#include "host/base/errors.h"
#include "host/input/key_script.h"

// Parses the input as a key script and checks the event list, then plays it into a bare keyboard
// controller and compares the queue with the byte total summed from the events. A UsageError ends
// the run normally once its text is checked; any other exception escapes and counts as a crash.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The explicit size keeps NUL bytes inside the script text.
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    host::KeyScript script;
    try {
        script = host::parse_key_script(in, "fuzz.keys");
    } catch (const host::UsageError& error) {
        const std::string message = error.what();
        if (!message.starts_with("fuzz.keys:")) vosk_fuzz::finding("unnamed error: " + message);
        vosk_fuzz::require_one_short_line(message);
        return 0;
    }
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < script.size(); ++i) {
        // Equal neighbours pass, since several events may share a retrace.
        if (i > 0 && script.retrace(i) < script.retrace(i - 1)) vosk_fuzz::finding("unordered");
        if (script.retrace(i) < 1 || script.retrace(i) > host::KeyScript::kLastRetrace) {
            vosk_fuzz::finding("retrace out of range");
        }
        if (script.bytes(i).empty()) vosk_fuzz::finding("an event without bytes");
        bytes += script.bytes(i).size();
    }
    host::KeyScriptPlayer player(script);
    platform::KeyboardController keyboard;
    std::size_t queued_before = 0;
    for (std::size_t i = 0; i < script.size(); ++i) {
        player.queue_due(script.retrace(i), keyboard);
        // Nothing here takes bytes out, so the queue may stay level between calls but not shrink.
        if (keyboard.queued() < queued_before) vosk_fuzz::finding("bytes lost");
        queued_before = keyboard.queued();
    }
    // Events of 1 and 2 bytes must leave exactly 3 queued.
    if (keyboard.queued() != bytes) vosk_fuzz::finding("the player queued a different count");
    return 0;
}
