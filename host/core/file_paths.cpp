#include "host/core/file_paths.h"

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/core/errors.h"

namespace host {
namespace {

namespace fs = std::filesystem;

struct NamedFile {
    std::string option;
    std::string path;
};

std::vector<NamedFile> files_named(const Options& options) {
    std::vector<NamedFile> files;
    const auto add = [&](const char* option, const std::optional<std::string>& path) {
        if (path) files.push_back({option, *path});
    };
    add("--keys", options.keys_path);
    add("--trace", options.trace_path);
    add("--wav", options.wav_path);
    add("--record", options.record_path);
    for (const ShotRequest& shot : options.shots) {
        files.push_back({"--shot at " + std::to_string(shot.retrace), shot.path});
    }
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

}  // namespace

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
