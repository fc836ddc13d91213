#include "host/base/file_paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/base/errors.h"

namespace host {
namespace {

namespace fs = std::filesystem;

struct NamedFile {
    std::string option;
    std::string path;
};

std::vector<NamedFile> outputs_named(const Options& options) {
    std::vector<NamedFile> files;
    const auto add = [&](const char* option, const std::optional<std::string>& path) {
        if (path) files.push_back({option, *path});
    };
    add("--trace", options.trace_path);
    add("--wav", options.wav_path);
    add("--record", options.record_path);
    add("--load-state", options.load_state_path);
    add("--video", options.video_path);
    for (const StateSaveRequest& save : options.state_saves) {
        files.push_back({"--save-state at " + std::to_string(save.retrace), save.path});
    }
    for (const ShotRequest& shot : options.shots) {
        files.push_back({"--shot at " + std::to_string(shot.retrace), shot.path});
    }
    return files;
}

std::vector<NamedFile> files_named(const Options& options) {
    std::vector<NamedFile> files;
    const auto add = [&](const char* option, const std::optional<std::string>& path) {
        if (path) files.push_back({option, *path});
    };
    add("--keys", options.keys_path);
    const std::vector<NamedFile> outputs = outputs_named(options);
    files.insert(files.end(), outputs.begin(), outputs.end());
    return files;
}

// Follows the symbolic links of a path whose target does not exist yet, so that "link" and the
// file it will create compare equal.
fs::path follow_dangling_links(fs::path path) {
    std::error_code error;
    for (int hops = 0; hops < 40 && fs::is_symlink(fs::symlink_status(path, error)); ++hops) {
        const fs::path target = fs::read_symlink(path, error);
        if (error) break;
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    return path;
}

// An existing file is its device and inode; one still to be created is its absolute path with
// every link in the part that exists resolved.
std::string identity(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) {
        return "inode " + std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
    }
    std::error_code error;
    const fs::path absolute = fs::absolute(path, error).lexically_normal();
    const fs::path resolved = fs::weakly_canonical(follow_dangling_links(absolute), error);
    return "path " + (error ? absolute : resolved).string();
}

bool is_terminal_device(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    const bool terminal = ::isatty(fd) != 0;
    ::close(fd);
    return terminal;
}

// Whether text for standard output or error would land in this output: the same file, unless
// that is a device which takes anything and keeps nothing in order (/dev/null, /dev/full).
bool shares_a_stream(const NamedFile& output, int stream_fd) {
    struct stat stream {
    }, file{};
    if (::fstat(stream_fd, &stream) != 0 || ::stat(output.path.c_str(), &file) != 0) return false;
    if (stream.st_dev != file.st_dev || stream.st_ino != file.st_ino) return false;
    return !S_ISCHR(file.st_mode) || is_terminal_device(output.path);
}

void check_not_a_standard_stream(const NamedFile& output) {
    for (const auto& [fd, name] : {std::pair{1, "standard output"}, {2, "standard error"}}) {
        if (shares_a_stream(output, fd)) {
            throw UsageError(output.option + " names the same file as " + name + " " +
                             quoted_input(output.path));
        }
    }
}

void check_wav_can_seek(const std::string& path) {
    struct stat file {};
    if (::stat(path.c_str(), &file) != 0) return;  // a new file: it will be a plain one
    const bool stream = S_ISFIFO(file.st_mode) || S_ISSOCK(file.st_mode) ||
                        (S_ISCHR(file.st_mode) && is_terminal_device(path));
    if (stream) {
        throw UsageError(
            "--wav needs a file it can go back in to write the header, not a pipe "
            "or a terminal: " +
            quoted_input(path));
    }
}

// A clip is written beside its name and renamed into place, so the name must be a file (or
// nothing yet): a pipe, a device or a folder would be replaced, not written to.
void check_clip_goes_to_a_file(const std::string& path) {
    struct stat file {};
    if (::stat(path.c_str(), &file) != 0 || S_ISREG(file.st_mode)) return;
    throw UsageError(
        "--video is written beside its file and renamed into place, so it needs a file, not a "
        "pipe, a device or a folder: " +
        quoted_input(path));
}

}  // namespace

void check_output_files(const Options& options) {
    check_files_are_distinct(options);
    for (const NamedFile& output : outputs_named(options)) check_not_a_standard_stream(output);
    if (options.wav_path) check_wav_can_seek(*options.wav_path);
    if (options.video_path) check_clip_goes_to_a_file(*options.video_path);
}

void check_files_are_distinct(const Options& options) {
    const std::vector<NamedFile> files = files_named(options);
    std::vector<std::string> identities;
    for (const NamedFile& file : files) identities.push_back(identity(file.path));
    for (std::size_t later = 1; later < files.size(); ++later) {
        for (std::size_t earlier = 0; earlier < later; ++earlier) {
            if (identities[earlier] != identities[later]) continue;
            throw UsageError(files[earlier].option + " and " + files[later].option +
                             " name the same file " + quoted_input(files[later].path));
        }
    }
}

}  // namespace host
