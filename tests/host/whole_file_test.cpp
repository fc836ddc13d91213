// The writer every whole file goes through: what it leaves on disk for each kind of target.
#include "host/base/whole_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>

#include "program_runner.h"

namespace host {
namespace {

namespace fs = std::filesystem;

// Emptied first, so files left by an earlier case or run cannot show up in files_in; the cases
// below all reuse the one name "kinds".
fs::path fresh_folder(const std::string& name) {
    const fs::path folder = host_test::output_path(name);
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

// The path must lie under the case's output folder, since write_output_file is given the name
// relative to it.
void write_text(const fs::path& path, const std::string& text) {
    host_test::write_output_file(fs::relative(path, host_test::case_output_folder()).string(),
                                 text);
}

// Sorted because a directory is iterated in no particular order, while the callers compare the
// whole list. A link counts under its own name.
std::vector<std::string> files_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(WholeFile, EachKindOfTargetIsWrittenAsItMustBe) {
    struct Case {
        const char* what;
        std::function<void(const fs::path& folder)> before;
        Replacing replacing;
        // The text after the last colon of the message; with "" the write must return without
        // throwing.
        std::string error;  // the reason, or "" for none
        std::vector<std::string> files;
        // Left empty for the folder case, where there are no contents to read.
        std::string contents;  // of "x" afterwards
    };
    const std::vector<Case> cases = {
        {"a new file", [](const fs::path&) {}, Replacing::older_file, "", {"x"}, "new"},
        {"over an older file",
         [](const fs::path& f) { write_text(f / "x", "old"); },
         Replacing::older_file,
         "",
         {"x"},
         "new"},
        {"through a link, which stays one",
         [](const fs::path& f) {
             write_text(f / "real", "old");
             // The target is relative, so it resolves beside the link, to the "real" just written.
             fs::create_symlink("real", f / "x");
         },
         Replacing::older_file,
         "",
         {"real", "x"},
         "new"},
        {"a new name that came meanwhile is left alone",
         [](const fs::path& f) { write_text(f / "x", "old"); },
         Replacing::nothing,
         "File exists",
         {"x"},
         "old"},
        {"a folder is no file",
         [](const fs::path& f) { fs::create_directory(f / "x"); },
         Replacing::older_file,
         "Is a directory",
         {"x"},
         ""},
    };
    for (const Case& c : cases) {
        const fs::path folder = fresh_folder("kinds");
        c.before(folder);
        try {
            write_whole_file(folder / "x", "new", c.replacing);
            // Reached only when nothing was thrown, so a case that expects a reason fails here.
            EXPECT_EQ(c.error, "") << c.what;
        } catch (const WholeFileError& error) {
            EXPECT_EQ(error.what(),
                      "cannot write " + quoted_input((folder / "x").string()) + ": " + c.error)
                << c.what;
        }
        // A temporary file left behind by the writer would be one name too many.
        EXPECT_EQ(files_in(folder), c.files) << c.what;
        // Only the link case leaves two names. is_symlink looks at "x" itself, and the read below
        // goes through it.
        if (c.files.size() == 2) {
            EXPECT_TRUE(fs::is_symlink(folder / "x")) << c.what;
        }
        if (!c.contents.empty()) {
            EXPECT_EQ(host_test::read_file((folder / "x").string()), c.contents) << c.what;
        }
    }
    // A device is written into, not replaced.
    write_whole_file("/dev/null", "new");
    // Replacing by rename would have left a regular file under this name.
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

// Whatever step fails, the older file is byte for byte as it was and nothing is left beside it;
// once renamed, the new file stands even if the folder cannot be synced.
TEST(WholeFile, AFailureAtAnyStepLeavesTheOlderFile) {
    for (const WriteStep step : {WriteStep::create_temporary, WriteStep::write, WriteStep::sync,
                                 WriteStep::rename, WriteStep::sync_folder}) {
        const fs::path folder = fresh_folder("steps");
        write_text(folder / "x", "old");
        // Zero lets a step go ahead. The lambda holds the loop's step by reference, so it is taken
        // out again before the next round.
        set_write_faults([&](WriteStep now) { return now == step ? EIO : 0; });
        // The folder is synced after the rename, so a fault there finds "new" already in place and
        // must not throw; a fault at rename still leaves "old".
        const bool renamed = step == WriteStep::sync_folder;
        try {
            write_whole_file(folder / "x", "new");
            EXPECT_TRUE(renamed) << static_cast<int>(step);
        } catch (const WholeFileError& error) {
            EXPECT_FALSE(renamed);
            EXPECT_EQ(error.step, step);
            EXPECT_EQ(error.error_number, EIO);
        }
        set_write_faults(nullptr);
        EXPECT_EQ(host_test::read_file((folder / "x").string()), renamed ? "new" : "old")
            << static_cast<int>(step);
        EXPECT_EQ(files_in(folder), std::vector<std::string>{"x"}) << static_cast<int>(step);
    }
}

}  // namespace
}  // namespace host
