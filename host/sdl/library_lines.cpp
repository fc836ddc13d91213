/*
 * Points descriptor 2 at an in-memory file on construction and points it back in end_hold, which
 * the destructor and take_first_line both go through. The first end_hold closes both descriptors
 * and sets held_ to -1, so a later one leaves standard error alone.
 */
#include "host/sdl/library_lines.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>

#include "host/base/errors.h"

namespace host {

HeldLibraryLines::HeldLibraryLines() {
    // Text still buffered here must go out before the switch, or it would land in the held file.
    std::fflush(stderr);
    held_ = ::memfd_create("mrvosk-library-lines", MFD_CLOEXEC);
    saved_stderr_ = held_ >= 0 ? ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3) : -1;
    if (saved_stderr_ < 0 || ::dup2(held_, STDERR_FILENO) < 0) {
        if (held_ >= 0) ::close(held_);
        if (saved_stderr_ >= 0) ::close(saved_stderr_);
        held_ = saved_stderr_ = -1;  // nothing held: the lines go where they always went
    }
}

// Puts standard error back and reads what went to the file meanwhile (a few lines at most).
std::string HeldLibraryLines::end_hold() {
    if (held_ < 0) return std::move(text_);
    std::fflush(stderr);
    ::dup2(saved_stderr_, STDERR_FILENO);
    ::close(saved_stderr_);
    char buffer[4096];
    // Writing through descriptor 2 moved the offset both descriptors share, so the read names
    // offset 0 itself; it takes at most 4096 bytes.
    const ssize_t got = ::pread(held_, buffer, sizeof buffer, 0);
    ::close(held_);
    held_ = saved_stderr_ = -1;
    if (got > 0) text_.assign(buffer, static_cast<std::size_t>(got));
    return std::move(text_);
}

HeldLibraryLines::~HeldLibraryLines() {
    const std::string text = end_hold();
    if (!text.empty()) std::fwrite(text.data(), 1, text.size(), stderr);
}

std::string HeldLibraryLines::take_first_line() {
    std::string text = end_hold();
    std::string_view line = text;
    // For text of newlines alone the search gives npos, and the minimum turns that into removing
    // everything.
    line.remove_prefix(std::min(line.find_first_not_of("\n"), line.size()));
    line = line.substr(0, line.find('\n'));
    if (line.starts_with("error: ")) line.remove_prefix(7);
    while (line.ends_with('.') || line.ends_with(' ')) line.remove_suffix(1);
    constexpr std::size_t kLongestReason = 200;
    return line.empty() ? std::string() : escaped_input(line, kLongestReason);
}

}  // namespace host
