#include "host/core/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "program_runner.h"

namespace host {
namespace {

namespace fs = std::filesystem;

fs::path fresh_folder(const std::string& name) {
    const fs::path folder = host_test::output_path("settings-" + name);
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

void write_text(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

TEST(Settings, TextRoundTripsAndTakesComments) {
    const WindowSettings full{960, 720, -40, 30, true, false};
    EXPECT_EQ(parse_settings(format_settings(full)), full);
    EXPECT_EQ(parse_settings(format_settings(WindowSettings{})), WindowSettings{});

    const WindowSettings edited = parse_settings(
        "# hand-written\n\n  width=1280  \r\nheight = 960 # four times\nmute = yes\n");
    EXPECT_EQ(edited, (WindowSettings{1280, 960, std::nullopt, std::nullopt, false, true}));
}

TEST(Settings, MalformedTextNamesTheLine) {
    const struct {
        const char* text;
        const char* reason;
    } cases[] = {
        {"width 960\n", "line 1: expected NAME = VALUE"},
        {"# ok\nheight = tall\n", "line 2: height must be a whole number from 240"},
        {"width = 100\n", "line 1: width must be a whole number from 320"},
        {"x = 99999999999\n", "line 1: x must be a whole number"},
        {"fullscreen = true\n", "line 1: fullscreen must be yes or no, not 'true'"},
        {"mute = no\nmute = yes\n", "line 2: mute given twice"},
        {"volume = 11\n", "line 1: unknown setting 'volume'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            parse_settings(c.text);
            ADD_FAILURE() << "accepted";
        } catch (const SettingsError& error) {
            EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos) << error.what();
        }
    }
}

TEST(Settings, FileLivesUnderTheXdgConfigFolder) {
    EXPECT_EQ(settings_path("/cfg", "/home/p"), fs::path("/cfg/mrvosk/settings.conf"));
    // A relative XDG_CONFIG_HOME is not valid; the default takes its place.
    EXPECT_EQ(settings_path("cfg", "/home/p"), fs::path("/home/p/.config/mrvosk/settings.conf"));
    EXPECT_EQ(settings_path(nullptr, "/home/p"), fs::path("/home/p/.config/mrvosk/settings.conf"));
    EXPECT_EQ(settings_path(nullptr, nullptr), std::nullopt);
    EXPECT_EQ(settings_path("", ""), std::nullopt);
}

TEST(Settings, LoadingFallsBackToTheDefaults) {
    const fs::path folder = fresh_folder("load");
    std::string warning = "stale";
    EXPECT_EQ(load_settings(folder / "missing.conf", warning), WindowSettings{});
    EXPECT_EQ(warning, "");  // no file: silently the defaults

    write_text(folder / "good.conf", "fullscreen = yes\n");
    EXPECT_TRUE(load_settings(folder / "good.conf", warning).fullscreen);
    EXPECT_EQ(warning, "");

    write_text(folder / "bad.conf", "fullscreen = yes\nwidth = huge\n");
    EXPECT_EQ(load_settings(folder / "bad.conf", warning), WindowSettings{});
    EXPECT_NE(warning.find("bad.conf: line 2: width"), std::string::npos) << warning;
    EXPECT_NE(warning.find("using the defaults"), std::string::npos) << warning;
    EXPECT_EQ(warning.find('\n'), std::string::npos);

    fs::create_directories(folder / "folder.conf");
    EXPECT_EQ(load_settings(folder / "folder.conf", warning), WindowSettings{});
    EXPECT_NE(warning.find("cannot read the settings in"), std::string::npos) << warning;

    write_text(folder / "empty.conf", "");
    EXPECT_EQ(load_settings(folder / "empty.conf", warning), WindowSettings{});
    EXPECT_EQ(warning, "");
}

TEST(Settings, SavingReplacesTheFileWhole) {
    const fs::path folder = fresh_folder("save");
    const fs::path path = folder / "new" / "mrvosk" / "settings.conf";
    const WindowSettings first{640, 480, 10, 20, false, true};
    save_settings(path, first);
    std::string warning;
    EXPECT_EQ(load_settings(path, warning), first);

    const WindowSettings second{1280, 960, 0, 0, true, false};
    save_settings(path, second);
    EXPECT_EQ(load_settings(path, warning), second);
    int files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(path.parent_path())) ++files;
    EXPECT_EQ(files, 1) << "a temporary file was left behind";

    // A folder that cannot be made: the reason comes back, and nothing is written.
    write_text(folder / "plain-file", "x");
    try {
        save_settings(folder / "plain-file" / "settings.conf", first);
        ADD_FAILURE() << "saved";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("cannot save the settings"), std::string::npos);
    }
}

TEST(Settings, TheCommandLineWinsForItsRunOnly) {
    const WindowSettings saved{960, 720, 5, 6, false, false};
    Options options;
    options.scale = 2;
    options.fullscreen = true;
    options.mute = true;
    const WindowSettings run = settings_for_run(saved, options);
    EXPECT_EQ(run, (WindowSettings{640, 480, 5, 6, true, true}));

    // The window as it was left is written back, except what the command line chose.
    const WindowSettings at_exit{800, 600, 70, 80, true, true};
    EXPECT_EQ(settings_to_save(saved, options, at_exit),
              (WindowSettings{960, 720, 70, 80, false, false}));
    EXPECT_EQ(settings_to_save(saved, Options{}, at_exit),
              (WindowSettings{800, 600, 70, 80, true, false}));
    EXPECT_EQ(settings_for_run(saved, Options{}), saved);
}

TEST(Settings, HelpNamesTheFile) {
    const host_test::ProgramResult help = host_test::run_mrvosk("--help", "settings-help");
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_NE(help.out.find("~/.config/mrvosk/settings.conf"), std::string::npos) << help.out;
}

}  // namespace
}  // namespace host
