#include "host/base/input_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "host/base/errors.h"
#include "host/base/stop_request.h"

namespace host {

InputFile::InputFile(const std::string& path, std::string what, std::string shown)
    : path_(path), what_(std::move(what)), shown_(shown.empty() ? quoted_input(path) : shown) {
    // A FIFO without a writer waits here until one comes or a signal asks to stop.
    do {
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0 && errno == EINTR) stop_if_signalled();
    } while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0) fail(errno);
    // A read error must reach the caller as the exception the buffer threw, not as a quiet end.
    stream_.exceptions(std::ios::badbit);
}

InputFile::~InputFile() {
    if (fd_ >= 0) ::close(fd_);
}

void InputFile::fail(int error_number) const {
    throw UsageError("cannot read " + what_ + " " + shown_ + ": " + system_reason(error_number));
}

// A directory opens like a file on Linux; its first read fails with EISDIR and lands here.
InputFile::Buffer::int_type InputFile::Buffer::underflow() {
    ssize_t got = 0;
    do {
        got = ::read(file_.fd_, data_.data(), data_.size());
        if (got < 0 && errno == EINTR) stop_if_signalled();
    } while (got < 0 && errno == EINTR);
    if (got < 0) file_.fail(errno);
    if (got == 0) return traits_type::eof();
    setg(data_.data(), data_.data(), data_.data() + got);
    return traits_type::to_int_type(data_[0]);
}

std::optional<std::vector<std::uint8_t>> read_at_most(const std::string& path, std::string what,
                                                      std::size_t largest, std::string shown) {
    InputFile file(path, std::move(what), std::move(shown));
    // One byte more than the largest tells a file of the largest size from a larger one; the
    // rest of an endless input (/dev/zero, a FIFO that keeps coming) is never read.
    std::vector<std::uint8_t> bytes;
    std::array<char, 1 << 16> chunk;
    while (bytes.size() <= largest && file.stream()) {
        const std::size_t wanted = std::min(chunk.size(), largest + 1 - bytes.size());
        file.stream().read(chunk.data(), static_cast<std::streamsize>(wanted));
        const auto got = static_cast<std::size_t>(file.stream().gcount());
        // Doubling, but never past the bound: an endless input costs one buffer of the largest
        // size, not twice that.
        if (bytes.size() + got > bytes.capacity()) {
            bytes.reserve(
                std::min(largest + 1, std::max(2 * bytes.capacity(), bytes.size() + got)));
        }
        bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(got));
    }
    if (bytes.size() > largest) return std::nullopt;
    return bytes;
}

}  // namespace host
