#include "host/base/input_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "host/base/errors.h"

namespace host {

InputFile::InputFile(const std::string& path, std::string what)
    : path_(path), what_(std::move(what)) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) fail(errno);
    // A read error must reach the caller as the exception the buffer threw, not as a quiet end.
    stream_.exceptions(std::ios::badbit);
}

InputFile::~InputFile() {
    if (fd_ >= 0) ::close(fd_);
}

void InputFile::fail(int error_number) const {
    throw UsageError("cannot read " + what_ + " " + quoted_input(path_) + ": " +
                     system_reason(error_number));
}

// A directory opens like a file on Linux; its first read fails with EISDIR and lands here.
InputFile::Buffer::int_type InputFile::Buffer::underflow() {
    ssize_t got = 0;
    do {
        got = ::read(file_.fd_, data_.data(), data_.size());
    } while (got < 0 && errno == EINTR);
    if (got < 0) file_.fail(errno);
    if (got == 0) return traits_type::eof();
    setg(data_.data(), data_.data(), data_.data() + got);
    return traits_type::to_int_type(data_[0]);
}

}  // namespace host
