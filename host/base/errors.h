// The host's failures: each carries the one line that goes to standard error.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace host {

// A bad command line or a malformed input file: reported before the machine is switched on.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Something that went wrong while the machine ran (an output file, the display, a limit).
struct RunError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// What the user gave (an argument, a file name, a word of a script), fit to stand inside a
// one-line message: control bytes, invisible characters (a byte-order mark, bidirectional
// overrides) and bytes that are not UTF-8 written as \xNN, a backslash as
// \\, and cut with "..." after kQuotedLength characters. quoted_input() puts it in single quotes.
// A longer bound suits text that is no input but another program's words (a library's reason).
constexpr std::size_t kQuotedLength = 60;
std::string escaped_input(std::string_view text, std::size_t longest = kQuotedLength);
std::string quoted_input(std::string_view text);
// A path the program chose itself (a quick-save slot): quoted the same way, but cut only past
// kQuotedPathLength characters, so that the file's name at its end is always shown.
constexpr std::size_t kQuotedPathLength = 4096;
std::string quoted_path(std::string_view path);

// The reason of the last failed system call (errno), for "cannot write 'x': reason".
std::string system_reason(int error_number);

}  // namespace host
