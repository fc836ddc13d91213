// How a fuzz target (and the soak) reports what must never happen: one line on standard error,
// then abort, so that libFuzzer keeps the input.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

namespace vosk_fuzz {

[[noreturn]] inline void finding(const std::string& what) {
    std::fprintf(stderr, "finding: %s\n", what.c_str());
    std::abort();
}

// An error message the user would see: one line, short whatever the input was.
inline void require_one_short_line(const std::string& message, std::size_t longest = 400) {
    if (message.empty() || message.find('\n') != std::string::npos ||
        message.find('\r') != std::string::npos || message.size() > longest) {
        finding("not one short line: " + message.substr(0, 200));
    }
    for (const char c : message) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) finding("a control byte in: " + message.substr(0, 200));
    }
}

}  // namespace vosk_fuzz
