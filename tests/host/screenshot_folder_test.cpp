// Where the window's F12 saves a picture: a folder the player finds, named in the line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "host/base/errors.h"
#include "host/output/screenshot.h"
#include "program_runner.h"

namespace host {
namespace {

namespace fs = std::filesystem;

// The second argument takes the place of $HOME, the last of several entries wins, and spaces
// before the name are allowed.
TEST(ScreenshotFolder, UserDirsNameThePicturesFolder) {
    const struct {
        const char* text;
        // No value means the text names no usable folder: the path is relative, its closing quote
        // is missing, the line is commented out, or there is no entry.
        std::optional<fs::path> folder;
    } cases[] = {
        {"# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
         "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n",
         "/home/p/Bilder"},
        {"XDG_PICTURES_DIR=\"/srv/pictures/\"\n", "/srv/pictures/"},
        {"  XDG_PICTURES_DIR=\"$HOME/a\"\nXDG_PICTURES_DIR=\"$HOME/b\"\n", "/home/p/b"},
        {"XDG_PICTURES_DIR=\"relative/pictures\"\n", std::nullopt},
        {"XDG_PICTURES_DIR=\"$HOME/unterminated\n", std::nullopt},
        {"#XDG_PICTURES_DIR=\"$HOME/Pictures\"\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(pictures_folder_in_user_dirs(c.text, "/home/p"), c.folder);
    }
}

TEST(ScreenshotFolder, ThePicturesFolderWhenItIsThereElseTheDataFolder) {
    const fs::path home = host_test::output_path("screenshot-home");
    // A Pictures folder left by an earlier run would break the "no such folder yet" check.
    fs::remove_all(home);
    fs::create_directories(home / ".config");
    // In order: the configuration folder, the data folder and the home folder, null where unset.
    // The pointer is into home's own string, so home must outlive this and stay unchanged.
    const ScreenshotEnvironment plain{nullptr, nullptr, home.c_str()};
    EXPECT_EQ(screenshot_folder(plain), home / ".local/share/mrvosk");

    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // next call reads it.
    std::ofstream(home / ".config/user-dirs.dirs") << "XDG_PICTURES_DIR=\"$HOME/Pictures\"\n";
    EXPECT_EQ(screenshot_folder(plain), home / ".local/share/mrvosk") << "no such folder yet";
    fs::create_directories(home / "Pictures");
    EXPECT_EQ(screenshot_folder(plain), home / "Pictures");

    // An empty configuration folder replaces .config, so the entry naming Pictures is not seen,
    // although that folder exists by now.
    const fs::path elsewhere = home / "cfg";
    fs::create_directories(elsewhere);
    EXPECT_EQ(screenshot_folder({elsewhere.c_str(), "/data", home.c_str()}),
              fs::path("/data/mrvosk"));
    // Relative folders are ignored, and without a home there is nothing to fall back on.
    EXPECT_EQ(screenshot_folder({"relative", "relative", nullptr}), std::nullopt);
}

TEST(ScreenshotFolder, ClipsGoToTheVideosFolderAndPicturesToThePicturesFolder) {
    const fs::path home = host_test::output_path("clip-home");
    fs::remove_all(home);
    fs::create_directories(home / ".config");
    fs::create_directories(home / "Pictures");
    const ScreenshotEnvironment plain{nullptr, nullptr, home.c_str()};
    std::ofstream(home / ".config/user-dirs.dirs")
        << "XDG_PICTURES_DIR=\"$HOME/Pictures\"\nXDG_VIDEOS_DIR=\"$HOME/Videos\"\n";
    // Pictures already exists here, yet clips go to the data folder and not there.
    EXPECT_EQ(clip_folder(plain), home / ".local/share/mrvosk") << "no such folder yet";
    fs::create_directories(home / "Videos");
    EXPECT_EQ(clip_folder(plain), home / "Videos");
    EXPECT_EQ(screenshot_folder(plain), home / "Pictures");
}

TEST(ScreenshotFolder, APictureThatCannotBeSavedSaysWhy) {
    const fs::path home = host_test::output_path("screenshot-blocked");
    fs::remove_all(home);
    fs::create_directories(home / ".local");
    // A regular file in the path makes creating the mrvosk folder below it fail.
    std::ofstream(home / ".local/share") << "a file where the folder would be";
    // save_screenshot is given no environment, so the process's own is changed, and stays so after
    // this test. The ASSERT stops the test before anything could be saved under another home.
    ASSERT_EQ(setenv("HOME", home.c_str(), 1), 0);
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_DATA_HOME");
    try {
        save_screenshot(platform::Frame{});
        ADD_FAILURE() << "saved";
    } catch (const RunError& error) {
        const std::string message = error.what();
        EXPECT_TRUE(message.starts_with("cannot save the screenshot: cannot make the folder '"))
            << message;
        EXPECT_TRUE(message.ends_with("': Not a directory")) << message;
    }

    // With the obstacle gone the same call succeeds, making the missing folders itself.
    fs::remove(home / ".local/share");
    const fs::path saved = save_screenshot(platform::Frame{});
    EXPECT_EQ(saved.parent_path(), home / ".local/share/mrvosk");
    EXPECT_TRUE(saved.filename().string().starts_with("mrvosk-")) << saved;
    EXPECT_GT(fs::file_size(saved), 0u);
    EXPECT_NE(save_screenshot(platform::Frame{}), saved) << "a second picture took the name";
}

}  // namespace
}  // namespace host
