#include "host/base/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "host/base/errors.h"

namespace host {
namespace {

std::vector<OutputFile*>& open_outputs() {
    static std::vector<OutputFile*> outputs;
    return outputs;
}

}  // namespace

void OutputFile::flush_all_open() {
    for (OutputFile* file : open_outputs()) {
        try {
            file->flush();
        } catch (const RunError&) {
            // The process is ending; a file that cannot take its last bytes is not news now.
        }
    }
}

OutputFile::OutputFile(std::string path) : path_(std::move(path)) {
    constexpr int kFlags = O_WRONLY | O_CLOEXEC;
    fd_ = ::open(path_.c_str(), kFlags | O_CREAT | O_EXCL, 0666);
    created_ = fd_ >= 0;
    if (fd_ < 0 && errno == EEXIST) fd_ = ::open(path_.c_str(), kFlags);
    if (fd_ < 0) fail(errno);
    buffer_.reserve(kBufferBytes);
    open_outputs().push_back(this);
}

OutputFile::~OutputFile() {
    std::erase(open_outputs(), this);
    if (fd_ < 0) return;
    ::close(fd_);
    if (created_ && !started_) ::unlink(path_.c_str());
}

void OutputFile::fail(int error_number) {
    failed_ = true;
    throw RunError("cannot write " + quoted_input(path_) + ": " + system_reason(error_number));
}

// An existing regular file is emptied only now; a device (/dev/null, /dev/full) or a pipe is
// written as it is.
void OutputFile::start_writing() {
    started_ = true;
    struct stat info {};
    if (::fstat(fd_, &info) != 0) fail(errno);
    if (S_ISREG(info.st_mode) && !created_ && ::ftruncate(fd_, 0) != 0) fail(errno);
}

// Appends at the file position, or with `at`, writes at that offset (which a pipe cannot do).
void OutputFile::write_fully(std::string_view bytes, std::optional<std::uint64_t> at) {
    while (!bytes.empty()) {
        const ssize_t done = at ? ::pwrite(fd_, bytes.data(), bytes.size(), static_cast<off_t>(*at))
                                : ::write(fd_, bytes.data(), bytes.size());
        if (done < 0 && errno == EINTR) continue;
        // A device that takes nothing and reports no error (rare, but write(2) allows it) would
        // otherwise loop here for ever.
        if (done <= 0) fail(done < 0 ? errno : ENOSPC);
        bytes.remove_prefix(static_cast<std::size_t>(done));
        if (at) *at += static_cast<std::uint64_t>(done);
    }
}

void OutputFile::write(std::string_view bytes) {
    if (failed_) return;
    buffer_.append(bytes);
    if (buffer_.size() >= kBufferBytes) flush();
}

void OutputFile::flush() {
    if (failed_ || (buffer_.empty() && started_)) return;
    if (!started_) start_writing();
    write_fully(buffer_, std::nullopt);
    buffer_.clear();
}

void OutputFile::write_at(std::uint64_t offset, std::string_view bytes) {
    flush();
    if (failed_) return;
    write_fully(bytes, offset);
}

void OutputFile::cut_to(std::uint64_t size) {
    flush();
    if (failed_) return;
    const auto offset = static_cast<off_t>(size);
    if (::ftruncate(fd_, offset) != 0 || ::lseek(fd_, offset, SEEK_SET) < 0) fail(errno);
}

void OutputFile::close() {
    if (fd_ < 0) return;
    if (!failed_) flush();
    const int fd = fd_;
    fd_ = -1;
    // Some file systems (NFS, a full quota) report a failed write only here.
    if (::close(fd) != 0 && !failed_) fail(errno);
}

}  // namespace host
