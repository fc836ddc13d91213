/*
 * Checks window settings on their way between text, file and a run of the program. Some tests hand
 * text straight to parse_settings, others build a real file in a folder of their own, act on it
 * and read it back through load_settings. The rule behind the file tests is that text with any
 * fault yields the defaults and one warning, and that such a file is then left alone by a save.
 * The last tests cover how the command line overrides saved values without being saved itself.
 * Changes to the working folder and to XDG_CONFIG_HOME last for the rest of the process, so a new
 * test should set what it needs.
 */
#include "host/base/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "program_runner.h"

namespace host {
namespace {

namespace fs = std::filesystem;

// Clearing before creating drops what an earlier run left, which the tests that count folder
// entries or make a FIFO or a link rely on: mkfifo and create_symlink fail on a name already
// taken. remove_all takes a folder that is not there as nothing to do.
fs::path fresh_folder(const std::string& name) {
    const fs::path folder = host_test::output_path("settings-" + name);
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

// Binary mode keeps the bytes exactly as given. The stream is a temporary, so the file is flushed
// and closed when the statement ends and can be read at once. It does not make the parent folder;
// callers do that first.
void write_text(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

TEST(Settings, TextRoundTripsAndTakesComments) {
    // The positional values are width, height, the two coordinates of the window's place,
    // fullscreen, mute and run-ahead. Later initialisers leave off trailing ones, which then take
    // their defaults. The -40 makes the round trip cover a sign.
    const WindowSettings full{960, 720, -40, 30, true, false, 3};
    EXPECT_EQ(parse_settings(format_settings(full)), full);
    EXPECT_EQ(parse_settings(format_settings(WindowSettings{})), WindowSettings{});

    // One text holds a comment line, a blank line, stray spaces, a CRLF ending, no spaces around
    // the equals sign and a comment after a value. The place is not named, so it must come back as
    // nullopt rather than as 0.
    const WindowSettings edited = parse_settings(
        "# hand-written\n\n  width=1280  \r\nheight = 960 # four times\nmute = yes\n");
    EXPECT_EQ(edited, (WindowSettings{1280, 960, std::nullopt, std::nullopt, false, true}));
    // A window that keeps nothing at its close says so, and says it again when written back.
    const WindowSettings no_resume = parse_settings("resume = no\n");
    EXPECT_FALSE(no_resume.resume);
    EXPECT_EQ(parse_settings(format_settings(no_resume)), no_resume);
    EXPECT_TRUE(parse_settings("").resume);
    const WindowSettings overlay = parse_settings("overlay = yes\n");
    EXPECT_TRUE(overlay.overlay);
    EXPECT_EQ(parse_settings(format_settings(overlay)), overlay);
    EXPECT_FALSE(parse_settings("").overlay) << "off by default";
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
        {"\xEF\xBB\xBF\xEF\xBB\xBFwidth = 640\n", "line 1: unknown setting '\\xEF\\xBB\\xBFwidth'"},
        {"fullscreen = true\n", "line 1: fullscreen must be yes or no, not 'true'"},
        {"mute = no\nmute = yes\n", "line 2: 'mute' given twice"},
        {"volume = 11\n", "line 1: unknown setting 'volume'"},
        {"run-ahead = 5\n", "line 1: run-ahead must be a whole number from 0 to 4, not '5'"},
        {"run-ahead = -1\n", "line 1: run-ahead must be a whole number from 0 to 4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            // Only the throw matters here. Reaching the next statement means that the text was
            // taken, and an exception of another type leaves the handler and fails the test.
            parse_settings(c.text);
            ADD_FAILURE() << "accepted";
        } catch (const SettingsError& error) {
            EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos) << error.what();
        }
    }
}

// Both folders are passed in as plain pointers, either of which may be null, so these checks do
// not depend on the environment of the test run.
TEST(Settings, FileLivesUnderTheXdgConfigFolder) {
    EXPECT_EQ(settings_path("/cfg", "/home/p"), fs::path("/cfg/mrvosk/settings.conf"));
    // A relative XDG_CONFIG_HOME is not valid; the default takes its place.
    EXPECT_EQ(settings_path("cfg", "/home/p"), fs::path("/home/p/.config/mrvosk/settings.conf"));
    EXPECT_EQ(settings_path(nullptr, "/home/p"), fs::path("/home/p/.config/mrvosk/settings.conf"));
    // With neither folder known there is no path at all, rather than one relative to wherever the
    // program was started.
    EXPECT_EQ(settings_path(nullptr, nullptr), std::nullopt);
    EXPECT_EQ(settings_path("", ""), std::nullopt);
}

// What the player's file can be, and what the run makes of it: the settings, the one warning
// (empty: none), and whether the file may be replaced when the window closes.
struct LoadCase {
    const char* name;
    // "/" makes a folder, "|" a FIFO, "@" a link to itself, "sparse" a 1 GiB file of holes
    std::string contents;
    // In every case with a warning this is the defaults, even where other lines of the file were
    // good: a file counts whole or not at all.
    WindowSettings settings;
    std::string warning;  // the whole line, "FILE" standing for the path
};

const std::string kKept = "; using the defaults and leaving the file as it is";

// The sizes pick which check answers. A height of 20,000 digits stays under 64 KiB (65,536 bytes),
// so it reaches the parser, which quotes 60 digits and then "..."; a width of 100,000 digits is
// over it and is refused by size. 16384 and 16385 stand on either side of the largest window.
// Expected text says FILE because the path is only known once the test numbers its cases.
std::vector<LoadCase> load_cases() {
    return {
        {"a missing file is the defaults, silently", "", {}, ""},
        {"an empty file is the defaults", "-", {}, ""},
        {"a clean file",
         "fullscreen = yes\nwidth = 640\nheight = 480\n",
         {640, 480, std::nullopt, std::nullopt, true, false},
         ""},
        {"a byte-order mark is accepted",
         "\xEF\xBB\xBFwidth = 640\nheight = 480\n",
         {640, 480, std::nullopt, std::nullopt, false, false},
         ""},
        {"the largest window a display takes",
         "width = 16384\nheight = 16384\n",
         {16384, 16384, std::nullopt, std::nullopt, false, false},
         ""},
        {"one typo keeps the whole file",
         "fullscreen = yes\nwidth = abc\n",
         {},
         "FILE: line 2: width must be a whole number from 320 to 16384, not 'abc'" + kKept},
        {"a width no window can have",
         "width = 16385\n",
         {},
         "FILE: line 1: width must be a whole number from 320 to 16384, not '16385'" + kKept},
        {"a place X11 cannot name",
         "x = 40000\n",
         {},
         "FILE: line 1: x must be a whole number from -32768 to 32767, not '40000'" + kKept},
        {"control bytes reach no terminal",
         "mute = \x1B[31mred\x07\n",
         {},
         "FILE: line 1: mute must be yes or no, not '\\x1B[31mred\\x07'" + kKept},
        {"a long value is cut short",
         "height = " + std::string(20'000, '9') + "\n",
         {},
         "FILE: line 1: height must be a whole number from 240 to 16384, not '" +
             std::string(60, '9') + "...'" + kKept},
        {"an unknown name is quoted too",
         "v\xC3\xB6lume\x01 = 3\n",
         {},
         "FILE: line 1: unknown setting 'v\xC3\xB6lume\\x01'" + kKept},
        {"a file too large for settings is not read",
         "width = " + std::string(100'000, '9'),
         {},
         "'FILE' is larger than 64 KiB, too large for settings" + kKept},
        {"a huge sparse file is not read whole",
         "sparse",
         {},
         "'FILE' is larger than 64 KiB, too large for settings" + kKept},
        {"a folder in its place", "/", {}, "'FILE' is not a plain file" + kKept},
        {"a file that cannot be opened",
         "@",
         {},
         "cannot read the settings 'FILE': Too many levels of symbolic links" + kKept},
        {"a FIFO in its place does not block the start",
         "|",
         {},
         "'FILE' is not a plain file" + kKept},
    };
}

// The markers are compared before the plain-text branch, so none is ever written as text, and
// empty contents match no branch and leave no file. The path must not exist yet. A failed ASSERT
// returns from this helper only; the calling test goes on.
void make_settings_file(const fs::path& path, const std::string& contents) {
    if (contents == "/") {
        fs::create_directories(path);
    } else if (contents == "|") {
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    } else if (contents == "sparse") {
        write_text(path, "width = 640\n");
        // Growing the file leaves a hole of 1 GiB (1 << 30 bytes) that takes hardly any disk. The
        // first line is a valid setting, so the size is what has to get the file refused.
        fs::resize_file(path, std::uintmax_t{1} << 30);
    } else if (contents == "@") {
        // The target is the link's own name, looked up in the link's folder, so opening it goes
        // round until the system gives up with the error that the case expects.
        fs::create_symlink(path.filename(), path);
    } else if (contents == "-") {
        write_text(path, "");
    } else if (!contents.empty()) {
        write_text(path, contents);
    }
}

// The search goes on after the inserted text, so a replacement that contains the word is not
// expanded again and the loop ends. The word must not be empty: that would match at every
// position.
std::string replaced(std::string text, const std::string& word, const std::string& with) {
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at)) {
        text.replace(at, word.size(), with);
        at += with.size();
    }
    return text;
}

TEST(Settings, EveryFileIsReadCleanlyOrKeptWithOneWarning) {
    // Short names: the messages quote a path only so far.
    fs::current_path(fresh_folder("load"));
    // The number gives each case a file name of its own, so the folder, FIFO or link made for one
    // case is not in the way of the next.
    int n = 0;
    for (const LoadCase& c : load_cases()) {
        SCOPED_TRACE(c.name);
        const fs::path path = "case" + std::to_string(n++) + ".conf";
        make_settings_file(path, c.contents);
        const LoadedSettings loaded = load_settings(path);
        EXPECT_EQ(loaded.settings, c.settings);
        EXPECT_EQ(loaded.warning, replaced(c.warning, "FILE", path.string()));
        // Permission to replace the file is the exact opposite of having warned. A missing file
        // gives no warning and may therefore be created at the close.
        EXPECT_EQ(loaded.may_replace_file(), c.warning.empty());
    }
}

TEST(Settings, AFileThatWasNotReadCleanlyIsNeverWrittenOver) {
    const fs::path folder = fresh_folder("kept");
    // SettingsFile is given no path below, so the environment has to lead it to this folder.
    ASSERT_EQ(setenv("XDG_CONFIG_HOME", folder.c_str(), 1), 0);
    const fs::path path = folder / "mrvosk" / "settings.conf";
    fs::create_directories(path.parent_path());
    // The height ends in the letter O, not a zero, so this line fails to parse although the width
    // is good.
    const std::string hand_edit = "width = 1280\nheight = 96O  # a typo\n";
    write_text(path, hand_edit);
    // Mute and run-ahead keep their defaults, and the mended file does not name them. The final
    // comparison of the whole struct therefore holds whether a save takes those two from the
    // window or from the file.
    const WindowSettings moved{800, 600, 5, 5, true, false};
    SettingsFile(Options{}).save(moved);
    EXPECT_EQ(host_test::read_file(path), hand_edit);

    // Once mended, the file is the program's to update again.
    write_text(path, "width = 1280\nheight = 960\n");
    // A new SettingsFile is made for this save, so the test says nothing about whether one built
    // before the mending would notice it.
    SettingsFile(Options{}).save(moved);
    EXPECT_EQ(load_settings(path).settings, moved);
}

TEST(Settings, SavingReplacesTheFileWhole) {
    const fs::path folder = fresh_folder("save");
    // Neither "new" nor "mrvosk" exists yet, so the first save has to make both folders.
    const fs::path path = folder / "new" / "mrvosk" / "settings.conf";
    const WindowSettings first{640, 480, 10, 20, false, true};
    save_settings(path, first);
    EXPECT_EQ(load_settings(path).settings, first);

    // All six values differ from the first save, so one left over from the old file would show.
    // The place 0, 0 also has to stay a set place: an optional holding 0 is not equal to an empty
    // one.
    const WindowSettings second{1280, 960, 0, 0, true, false};
    save_settings(path, second);
    EXPECT_EQ(load_settings(path).settings, second);
    int files = 0;
    // The count takes in every entry whatever its name, so a leftover is found without knowing how
    // temporary files are called.
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(path.parent_path())) ++files;
    EXPECT_EQ(files, 1) << "a temporary file was left behind";
}

TEST(Settings, ASettingsFileThatIsALinkStaysOne) {
    const fs::path folder = fresh_folder("link");
    fs::create_directories(folder / "dotfiles");
    fs::create_directories(folder / "config");
    write_text(folder / "dotfiles/settings.conf", "mute = yes\n");
    const fs::path link = folder / "config/settings.conf";
    // The target is relative to the folder that holds the link, not to the working folder.
    fs::create_symlink("../dotfiles/settings.conf", link);
    const WindowSettings saved{640, 480, 1, 2, true, true};
    save_settings(link, saved);
    // Renaming a finished file onto the link's own name would put a plain file in its place.
    // Reading through the real path next shows that the new contents went to the target.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(load_settings(folder / "dotfiles/settings.conf").settings, saved);
}

TEST(Settings, ASaveRemovesWhatAKilledSaveLeftBehind) {
    const fs::path folder = fresh_folder("leftovers");
    const fs::path path = folder / "settings.conf";
    const fs::path killed = folder / "settings.conf.saving-Ab12Cd";
    const fs::path running = folder / "settings.conf.saving-Ef34Gh";  // a save this very moment
    const fs::path other = folder / "settings.conf.backup";           // the player's own
    // All three get the same contents, so only name and age can decide. The killed save is old
    // with the temporary name, the running one has that name but is new, and the backup is old
    // under another name.
    for (const fs::path& file : {killed, running, other}) write_text(file, "width = 6");
    const auto an_hour_ago = fs::file_time_type::clock::now() - std::chrono::hours(1);
    fs::last_write_time(killed, an_hour_ago);
    fs::last_write_time(other, an_hour_ago);
    write_text(path, "");
    // 0640 is neither the 0600 that mkstemp gives nor the usual 0644 of a new file, so the check
    // passes only if the mode is carried over from the old file.
    fs::permissions(path, fs::perms(0640));
    save_settings(path, WindowSettings{});
    EXPECT_EQ(fs::status(path).permissions(), fs::perms(0640)) << "the player's permissions";
    EXPECT_FALSE(fs::exists(killed));
    EXPECT_TRUE(fs::exists(running));
    EXPECT_TRUE(fs::exists(other));
}

TEST(Settings, ASaveThatFailsNamesTheStepThatFailed) {
    fs::current_path(fresh_folder("save-fails"));
    // A plain file where a folder is needed makes the save fail for any user, root included, which
    // a folder without write permission would not.
    write_text("plain-file", "x");
    const fs::path path = "plain-file/mrvosk/settings.conf";
    try {
        save_settings(path, WindowSettings{});
        ADD_FAILURE() << "saved";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()), "cannot save the settings to '" + path.string() +
                                                 "' (cannot make the folder: Not a directory)");
    }
    EXPECT_EQ(host_test::read_file("plain-file"), "x");
}

TEST(Settings, TheCommandLineWinsForItsRunOnly) {
    // The saved values, the options and the values at exit differ where it matters, so each result
    // shows its source. Run-ahead, for one, is 1 in the file, 3 on the command line and 0 at exit.
    const WindowSettings saved{960, 720, 5, 6, false, false, 1};
    Options options;
    options.scale = 2;
    options.fullscreen = true;
    options.mute = true;
    options.run_ahead = 3;
    const WindowSettings run = settings_for_run(saved, options);
    // A scale of 2 gives 640 by 480, twice 320 by 240. The place has no option here and comes from
    // the file.
    EXPECT_EQ(run, (WindowSettings{640, 480, 5, 6, true, true, 3}));

    // The window as it was left is written back, except what the command line chose; the sound
    // and the run-ahead, which nothing in the window changes, stay as the file has them.
    const WindowSettings at_exit{800, 600, 70, 80, true, true, 0};
    // Size and fullscreen come from the file because options chose them for this run; only the
    // place, 70 and 80, comes from the window.
    EXPECT_EQ(settings_to_save(saved, options, at_exit),
              (WindowSettings{960, 720, 70, 80, false, false, 1}));
    // Without options the size and fullscreen follow the window too, while mute stays off as in
    // the file although it was on at exit.
    EXPECT_EQ(settings_to_save(saved, Options{}, at_exit),
              (WindowSettings{800, 600, 70, 80, true, false, 1}));
    EXPECT_EQ(settings_for_run(saved, Options{}), saved);
    // Nothing in the window changes whether it keeps a state at its close.
    WindowSettings keeps_nothing = saved;
    keeps_nothing.resume = false;
    // at_exit leaves resume at its default of true, so a false here can only come from the file.
    EXPECT_FALSE(settings_to_save(keeps_nothing, Options{}, at_exit).resume);

    // The overlay as Insert left it is kept, unless --overlay showed it for this run alone.
    Options overlay_option;
    overlay_option.overlay = true;
    EXPECT_TRUE(settings_for_run(saved, overlay_option).overlay);
    WindowSettings shown_at_exit = at_exit;
    shown_at_exit.overlay = true;
    EXPECT_TRUE(settings_to_save(saved, Options{}, shown_at_exit).overlay);
    EXPECT_FALSE(settings_to_save(saved, overlay_option, shown_at_exit).overlay);
}

TEST(Settings, HelpNamesTheFile) {
    const host_test::ProgramResult help = host_test::run_mrvosk("--help", "settings-help");
    EXPECT_EQ(help.exit_code, 0);
    // The tilde is matched literally, so the result does not depend on the home folder of whoever
    // runs the test.
    EXPECT_NE(help.out.find("~/.config/mrvosk/settings.conf"), std::string::npos) << help.out;
}

}  // namespace
}  // namespace host
