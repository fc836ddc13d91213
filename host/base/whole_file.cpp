#include "host/base/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <random>

namespace host {
namespace fs = std::filesystem;

namespace {

constexpr std::size_t kUniqueLetters = 6;
// A temporary older than this belongs to no write still running.
constexpr std::time_t kAbandonedAfterSeconds = 60;

WriteFaults& write_faults() {
    static WriteFaults faults;
    return faults;
}

// 0, or the errno the seam makes this step fail with.
int injected_fault(WriteStep step) {
    const WriteFaults& faults = write_faults();
    return faults ? faults(step) : 0;
}

std::string unique_letters() {
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static std::mt19937_64 random{std::random_device{}() ^ static_cast<std::uint64_t>(::getpid())
                                                               << 32};
    std::string letters;
    for (std::size_t i = 0; i < kUniqueLetters; ++i) {
        letters += kLetters[random() % (sizeof kLetters - 1)];
    }
    return letters;
}

// A target that is a symbolic link (a dotfile manager's) stays one.
fs::path followed_links(fs::path path) {
    std::error_code error;
    for (int hops = 0; hops < 40 && fs::is_symlink(path, error); ++hops) {
        const fs::path target = fs::read_symlink(path, error);
        if (error) break;
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    return path;
}

fs::path folder_of(const fs::path& path) {
    const fs::path folder = path.parent_path();
    return folder.empty() ? fs::path(".") : folder;
}

void remove_abandoned_temporaries(const fs::path& path) {
    const std::string prefix = path.filename().string() + std::string(kSavingMark);
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder_of(path), error)) {
        const std::string name = entry.path().filename().string();
        struct stat info {};
        if (name.size() != prefix.size() + kUniqueLetters || !name.starts_with(prefix) ||
            ::lstat(entry.path().c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
            info.st_mtime > std::time(nullptr) - kAbandonedAfterSeconds) {
            continue;
        }
        ::unlink(entry.path().c_str());
    }
}

// 0, or the errno of the write that failed.
int write_all(int fd, std::string_view bytes) {
    if (const int fault = injected_fault(WriteStep::write)) return fault;
    while (!bytes.empty()) {
        const ssize_t done = ::write(fd, bytes.data(), bytes.size());
        if (done < 0 && errno == EINTR) continue;
        // A device that takes nothing and reports no error would otherwise loop for ever.
        if (done <= 0) return done < 0 ? errno : ENOSPC;
        bytes.remove_prefix(static_cast<std::size_t>(done));
    }
    return 0;
}

// A device or a pipe the user named: the bytes go into it.
void write_into(const fs::path& path, std::string_view bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) throw WholeFileError(path, WriteStep::write, errno);
    int failure = write_all(fd, bytes);
    if (::close(fd) != 0 && failure == 0) failure = errno;
    if (failure != 0) throw WholeFileError(path, WriteStep::write, failure);
}

// The temporary, created exclusively: a name that exists is some other writer's.
int create_temporary(const fs::path& path, std::string& temporary) {
    if (const int fault = injected_fault(WriteStep::create_temporary)) {
        throw WholeFileError(path, WriteStep::create_temporary, fault);
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = path.string() + std::string(kSavingMark) + unique_letters();
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) return fd;
        if (errno != EEXIST) throw WholeFileError(path, WriteStep::create_temporary, errno);
    }
    throw WholeFileError(path, WriteStep::create_temporary, EEXIST);
}

// The new name reaches the disk too. A folder that cannot be opened or synced (some file
// systems refuse) leaves the file renamed: the write is done, only its durability is the
// system's.
void sync_folder(const fs::path& folder) {
    if (injected_fault(WriteStep::sync_folder) != 0) return;
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// 0, or the errno of the rename. A new name is linked (which fails on a name that exists) and the
// temporary's name then removed.
int put_in_place(const std::string& temporary, const fs::path& path, Replacing replacing) {
    if (replacing == Replacing::older_file) {
        return std::rename(temporary.c_str(), path.c_str()) == 0 ? 0 : errno;
    }
    if (::link(temporary.c_str(), path.c_str()) != 0) return errno;
    ::unlink(temporary.c_str());
    return 0;
}

}  // namespace

std::string write_step_name(WriteStep step) {
    switch (step) {
        case WriteStep::create_temporary:
            return "cannot create a temporary file";
        case WriteStep::write:
            return "cannot write the temporary file";
        case WriteStep::sync:
            return "cannot sync the temporary file";
        case WriteStep::rename:
            return "cannot rename the temporary file";
        case WriteStep::sync_folder:
            return "cannot sync the folder";
    }
    return "cannot write";
}

WholeFileError::WholeFileError(const fs::path& path_written, WriteStep failed_step, int error)
    : RunError("cannot write " + quoted_input(path_written.string()) + ": " + system_reason(error)),
      path(path_written),
      step(failed_step),
      error_number(error) {}

void set_write_faults(WriteFaults faults) {
    write_faults() = std::move(faults);
}

void write_whole_file(const fs::path& target, std::string_view bytes, Replacing replacing) {
    const fs::path path = followed_links(target);
    struct stat old {};
    const bool exists = ::stat(path.c_str(), &old) == 0;
    if (exists && replacing == Replacing::nothing) {
        throw WholeFileError(target, WriteStep::rename, EEXIST);
    }
    if (exists && !S_ISREG(old.st_mode)) {
        if (S_ISDIR(old.st_mode)) throw WholeFileError(target, WriteStep::write, EISDIR);
        return write_into(path, bytes);
    }
    remove_abandoned_temporaries(path);
    std::string temporary;
    const int fd = create_temporary(path, temporary);
    if (exists) ::fchmod(fd, old.st_mode & 07777);
    int failure = write_all(fd, bytes);
    WriteStep failed = WriteStep::write;
    if (failure == 0) {
        failed = WriteStep::sync;
        failure = injected_fault(WriteStep::sync);
        if (failure == 0 && ::fsync(fd) != 0) failure = errno;
    }
    // Some file systems (NFS, a full quota) report a failed write only at close.
    if (::close(fd) != 0 && failure == 0) failure = errno;
    if (failure == 0) {
        failed = WriteStep::rename;
        failure = injected_fault(WriteStep::rename);
        if (failure == 0) failure = put_in_place(temporary, path, replacing);
    }
    if (failure != 0) {
        ::unlink(temporary.c_str());
        throw WholeFileError(target, failed, failure);
    }
    sync_folder(folder_of(path));
}

void check_whole_file_target(const fs::path& target) {
    const fs::path path = followed_links(target);
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) throw WholeFileError(target, WriteStep::write, EISDIR);
        if (!S_ISREG(info.st_mode)) return;
    } else if (errno != ENOENT) {
        throw WholeFileError(target, WriteStep::write, errno);
    }
    const fs::path folder = folder_of(path);
    if (::access(folder.c_str(), W_OK | X_OK) != 0) {
        throw WholeFileError(target, WriteStep::create_temporary, errno);
    }
}

}  // namespace host
