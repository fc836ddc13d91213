// The mrvosk program as a user or a script sees it.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "program_runner.h"

namespace host_test {
namespace {

// Dismisses the title and the first level screen, plays for about eight seconds, quits.
const char kShortPlay[] =
    "# title, level screen, play, quit\n"
    "150 down Space\n153 up Space\n"
    "300 down Space\n303 up Space\n"
    "400 down D\n480 up D\n"
    "900 down Esc\n903 up Esc\n";

// The game's whole standard output, or nullopt when it is not of that form: its frame-rate figure.
std::optional<int> frame_rate_in_game_output(const std::string& out) {
    // The accepted form is this head, one or more digits, exit_head, a single credit line and
    // exit_tail, with nothing before, between or after. Each piece is cut off in turn, so "Last
    // FPS: 70" followed by a well-formed ending gives 70.
    const std::string head = "Hello world!\nLast FPS: ";
    const std::string exit_head = "\n\nMr. Vosk\nMini-Corvala 52 entry, June 2014\n";
    const std::string exit_tail = "\n\nThanks for playing!\n\n";
    if (!out.starts_with(head)) return std::nullopt;
    const std::size_t digits_end = out.find_first_not_of("0123456789", head.size());
    // The first test means no digit follows the head, the second that the output ends within the
    // digits. Passing both also guarantees that stoi below gets at least one digit.
    if (digits_end == head.size() || digits_end == std::string::npos) return std::nullopt;
    const std::string rest = out.substr(digits_end);
    if (!rest.starts_with(exit_head) || !rest.ends_with(exit_tail)) return std::nullopt;
    // If the credit line were missing and the two texts shared a newline, the length would wrap
    // round to a huge value. substr then runs to the end, and the newlines it picks up make the
    // next check refuse the output.
    const std::string credit =
        rest.substr(exit_head.size(), rest.size() - exit_head.size() - exit_tail.size());
    // The wording of the credit line is left open; it only has to be there and stay on one line.
    if (credit.empty() || credit.find('\n') != std::string::npos) return std::nullopt;
    return std::stoi(out.substr(head.size(), digits_end - head.size()));
}

// The first newline must also be the last character: "a\nb\n" has its first at 1 but its last at
// 3, so it fails. The empty check comes first because back() needs a character.
bool is_one_line(const std::string& text) {
    return !text.empty() && text.back() == '\n' && text.find('\n') == text.size() - 1;
}

// Plays the same script twice from the same --time and compares everything the two runs leave
// behind.
TEST(Program, HeadlessRunPrintsTheGameOutputAndRepeatsItByteForByte) {
    const std::string keys = write_output_file("short_play.keys", kShortPlay);
    // Indexed by run, then by kind of output in the order of names[] below; the two orders must
    // stay in step.
    std::string outputs[2][4];
    for (int run = 0; run < 2; ++run) {
        const std::string n = std::to_string(run);
        // The run number in each file name keeps the second run from overwriting the first one's
        // files, or from passing on leftovers of the first.
        const std::string shot = output_path("short_play_" + n + ".png");
        const std::string wav = output_path("short_play_" + n + ".wav");
        const std::string trace = output_path("short_play_" + n + ".jsonl");
        const ProgramResult r =
            run_mrvosk("--headless --time 1000 --keys '" + keys + "' --shot 600:'" + shot +
                           "' --wav '" + wav + "' --trace '" + trace + "'",
                       "short_play_" + n);
        ASSERT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(r.err, "");
        const std::optional<int> fps = frame_rate_in_game_output(r.out);
        // This has to be an ASSERT, since the next lines dereference fps.
        ASSERT_TRUE(fps) << r.out;
        EXPECT_GE(*fps, 60);
        EXPECT_LE(*fps, 75);
        outputs[run][0] = r.out;
        outputs[run][1] = read_file(shot);
        outputs[run][2] = read_file(wav);
        outputs[run][3] = read_file(trace);
        EXPECT_FALSE(outputs[run][1].empty());
        // A plain PCM WAV header takes 44 bytes, so a larger file holds samples as well.
        EXPECT_GT(outputs[run][2].size(), 44u);
        EXPECT_FALSE(outputs[run][3].empty());
    }
    const char* names[] = {"stdout", "shot", "wav", "trace"};
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing whole pictures and sound files
    // into the log.
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(outputs[0][i] == outputs[1][i]) << names[i] << " differs";
}

TEST(Program, BadInputStopsWithOneLineBeforeAnythingRuns) {
    // By the name relative to the run's folder: a message cuts a long name short.
    const std::string bad_keys = "bad.keys";
    write_output_file(bad_keys, "# ok\n10 down W\n20 hold W\n");
    const std::string trace = output_path("bad_input.jsonl");
    const struct {
        std::string args;
        std::string reason;
    } cases[] = {
        {"--headless --frobnicate", "unknown option '--frobnicate'"},
        {"--headless --time", "--time needs a value"},
        {"--headless --max-retraces many", "--max-retraces: expected a whole number"},
        {"--headless --keys '" + bad_keys + "'", bad_keys + ":3: expected 'down' or 'up'"},
        {"--headless --keys '" + output_path("missing.keys") + "'", "cannot read key script"},
        {"--headless --mute", "--mute needs the window"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        // A trace left by an earlier case or test run would make the last check fail without
        // cause.
        std::filesystem::remove(trace);
        // --trace goes in front so that "--time" in the second case really is the last argument
        // and has no value after it.
        const ProgramResult r = run_mrvosk("--trace '" + trace + "' " + c.args, "bad_input");
        EXPECT_EQ(r.exit_code, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(is_one_line(r.err)) << r.err;
        EXPECT_TRUE(r.err.starts_with("mrvosk: ")) << r.err;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(trace));
    }
}

// These command lines are well formed but the run cannot be completed, which exits with 1 where
// bad input exits with 2.
TEST(Program, RunsThatCannotFinishFailWithOneLine) {
    const std::string trace = output_path("limit.jsonl");
    // Without a key script nothing quits the game, so the limit of 50 retraces is what ends the
    // run.
    const ProgramResult limit =
        run_mrvosk("--headless --time 1000 --max-retraces 50 --trace '" + trace + "'", "limit");
    EXPECT_EQ(limit.exit_code, 1);
    EXPECT_EQ(limit.err, "mrvosk: the game had not ended by retrace 50\n");

    // The script presses Esc at retrace 900, so the game is over long before the shot at 99999
    // comes due.
    const std::string keys = write_output_file("late_shot.keys", kShortPlay);
    const ProgramResult late_shot =
        run_mrvosk("--headless --time 1000 --keys '" + keys + "' --shot 99999:'" +
                       output_path("never.png") + "'",
                   "late_shot");
    EXPECT_EQ(late_shot.exit_code, 1);
    EXPECT_TRUE(is_one_line(late_shot.err)) << late_shot.err;
    EXPECT_NE(late_shot.err.find("no shot at retrace 99999"), std::string::npos) << late_shot.err;

    // No display server named, and one named that is not there: SDL must not fall back to an
    // invisible window.
    for (const char* environment : {"env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER",
                                    "env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=:97"}) {
        const ProgramResult no_display = run_mrvosk("--mute", "no_display", environment);
        // A program built with the window tries to open it and fails while running (1); one built
        // without it refuses the request as bad input (2). Either way the message must point to
        // --headless.
        EXPECT_EQ(no_display.exit_code, kProgramHasWindow ? 1 : 2) << environment;
        EXPECT_EQ(no_display.out, "") << environment;
        EXPECT_TRUE(is_one_line(no_display.err)) << environment << ": " << no_display.err;
        EXPECT_NE(no_display.err.find("--headless"), std::string::npos) << no_display.err;
    }
}

TEST(Program, HelpAndVersionGoToStandardOutput) {
    const ProgramResult help = run_mrvosk("--help", "help");
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_TRUE(help.out.starts_with("Usage: mrvosk")) << help.out;
    for (const char* option :
         {"--headless", "--time", "--keys", "--max-retraces", "--shot", "--wav", "--trace",
          "--scale", "--fullscreen", "--mute", "--record"}) {
        // Only the option's name has to appear, so the help text can be reworded freely, but
        // dropping one of these options from it fails here.
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    }
    const ProgramResult version = run_mrvosk("--version", "version");
    EXPECT_EQ(version.exit_code, 0);
    EXPECT_EQ(version.out, std::string("mrvosk ") + VOSK_VERSION + "\n");
}

}  // namespace
}  // namespace host_test
