// I/O scripts of any bytes, run on a fresh machine: a malformed script is an IoScriptError naming
// the script and line, a feature the VGA does not model a logic_error naming them; nothing else
// may come out, and each message is one line.
#include <cstdint>
#include <sstream>
#include <stdexcept>
#include <string>

#include "fuzz/fuzz_failure.h"
#include "platform/io_script.h"
#include "platform/pc.h"

namespace {

void require_script_message(const std::string& message) {
    if (!message.starts_with("fuzz.io:")) vosk_fuzz::finding("unnamed error: " + message);
    // A tool's message, for the test author: tokens are quoted as they stand, of any length; it
    // must still be one line.
    if (message.find('\n') != std::string::npos) vosk_fuzz::finding("not one line: " + message);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    platform::IoScript script;
    try {
        script = platform::parse_io_script(in, "fuzz.io");
    } catch (const platform::IoScriptError& error) {
        require_script_message(error.what());
        return 0;
    }
    platform::Pc pc;
    pc.set_frame_filter([](std::uint64_t) { return true; });
    try {
        platform::run_io_script(pc, script);
    } catch (const std::logic_error& error) {
        require_script_message(error.what());
        return 0;
    }
    // Then the frame is composed, as the replay tool does; a register setting the scan-out does
    // not model is a logic_error of the VGA's own.
    try {
        pc.run_to_next_retrace();
    } catch (const std::logic_error& error) {
        const std::string message = error.what();
        if (!message.starts_with("VGA ")) vosk_fuzz::finding("unexpected error: " + message);
        if (message.find('\n') != std::string::npos) vosk_fuzz::finding("not one line");
    }
    return 0;
}
