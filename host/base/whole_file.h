// Every file the program writes in one piece (states, quick-save slots, settings, screenshots)
// goes through here, so that it is the old file or the new one, never a mix and never less:
//
//   1. a temporary beside the target, "NAME.saving-XXXXXX", created exclusively under a name no
//      other writer has (two windows saving one slot at once each write their own);
//   2. the bytes, then fsync, so the data is on the disk before the name is;
//   3. rename over the target, then fsync of the folder, so the new name is on the disk too.
//
// A failure at any step removes the temporary and leaves the target byte for byte as it was. A
// process killed part way leaves the target whole (old or new) and at most a temporary, which
// the next write of that target removes once it is a minute old.
//
// A target that exists and is no regular file (/dev/null, /dev/stdout, a pipe) is written into
// as it is: it cannot be replaced, and the reader on the other side wants the bytes.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "host/base/errors.h"

namespace host {

// The steps of a write, in order, for the messages and for the fault seam.
enum class WriteStep { create_temporary, write, sync, rename, sync_folder };

struct WholeFileError : RunError {
    WholeFileError(const std::filesystem::path& path, WriteStep step, int error_number);
    std::filesystem::path path;
    WriteStep step;
    int error_number;
};

// "cannot create a temporary file", "cannot write the temporary file", ...
std::string write_step_name(WriteStep step);

// Throws WholeFileError, whose message is "cannot write 'PATH': reason". A symbolic link stays
// one: the file it points to is the one replaced. The new file keeps the old one's permissions.
// What the file replaces: an older file of the same name, or nothing (a screenshot under a new
// name: a file that came by that name meanwhile is left alone and the write fails with EEXIST).
enum class Replacing { older_file, nothing };
void write_whole_file(const std::filesystem::path& path, std::string_view bytes,
                      Replacing replacing = Replacing::older_file);

// Checks before a run that `path` could take a whole file later: it is a regular file or none
// in a folder that exists and can be written, or something to write into. Throws RunError
// "cannot write 'PATH': reason".
void check_whole_file_target(const std::filesystem::path& path);

// The temporary files a write of `path` uses are named `path` + this + six letters.
inline constexpr std::string_view kSavingMark = ".saving-";

// For tests: called before each step of every write; returning an errno makes that step fail
// with it, as the system would. The step may also end the process, as a kill would there.
// Null (the default) for no faults.
using WriteFaults = std::function<int(WriteStep step)>;
void set_write_faults(WriteFaults faults);

}  // namespace host
