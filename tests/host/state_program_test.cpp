// --save-state and --load-state through the real program: a run started from a state saved at
// retrace R writes from R on the standard output, trace, WAV and shots of the straight run, byte
// for byte, and saves the same state again at R; a bad state file is one line, exit 2 and no
// output.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "program_runner.h"

namespace host_test {
namespace {

namespace fs = std::filesystem;

struct PlayedRun {
    ProgramResult result;
    std::string trace, wav;
    std::vector<std::string> shots;
};

std::string in_quotes(const std::string& path) {
    return "'" + path + "'";
}

// The exit_clear script: the title and level screens, ghost mode, the walk to the exit, the
// level clear's jingle and fade, the next level's screen and its first steps.
std::string golden_keys() {
    return read_file(std::string(VOSK_TEST_DATA) + "/golden/exit_clear.keys");
}

const std::vector<int> kShotRetraces = {30, 100, 200, 250, 290, 340, 360};

// Shots at the retraces of kShotRetraces from `first_shot` on.
PlayedRun play(const std::string& tag, const std::string& extra, int first_shot = 0) {
    const std::string keys = write_output_file("states_" + tag + ".keys", golden_keys());
    std::string args = "--headless --time 1228 --keys " + in_quotes(keys) + " --trace " +
                       in_quotes(output_path("states_" + tag + ".jsonl")) + " --wav " +
                       in_quotes(output_path("states_" + tag + ".wav")) + " " + extra;
    std::vector<std::string> shot_paths;
    for (const int retrace : kShotRetraces) {
        shot_paths.push_back(output_path("states_" + tag + "_" + std::to_string(retrace) + ".png"));
        if (retrace >= first_shot) {
            args += " --shot " + std::to_string(retrace) + ":" + in_quotes(shot_paths.back());
        }
    }
    PlayedRun run{run_mrvosk(args, "states_" + tag),
                  read_file(output_path("states_" + tag + ".jsonl")),
                  read_file(output_path("states_" + tag + ".wav")),
                  {}};
    for (const std::string& path : shot_paths) run.shots.push_back(read_file(path));
    return run;
}

bool ends_with(const std::string& whole, const std::string& end) {
    return whole.size() >= end.size() &&
           whole.compare(whole.size() - end.size(), end.size(), end) == 0;
}

std::string state_path(int retrace) {
    return output_path("states_at_" + std::to_string(retrace) + ".state");
}

// A state of the exit_clear run at retrace 250, in a file of the test's own.
std::string state_of_its_own(const std::string& tag) {
    const std::string path = output_path("states_" + tag + ".state");
    const std::string keys = write_output_file("states_" + tag + ".keys", golden_keys());
    const ProgramResult r = run_mrvosk(
        "--headless --time 1228 --keys " + in_quotes(keys) + " --save-state 250:" + in_quotes(path),
        "states_" + tag);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return path;
}

TEST(StatePrograms, LoadedRunsGoOnAsTheStraightRun) {
    // The title screen, the first level screen, play, the level clear's jingle, its fade.
    const std::vector<int> saves = {10, 40, 200, 241, 250, 275};
    std::string save_args;
    for (const int r : saves)
        save_args += " --save-state " + std::to_string(r) + ":" + in_quotes(state_path(r));
    const PlayedRun straight = play("straight", save_args);
    ASSERT_EQ(straight.result.exit_code, 0) << straight.result.err;
    for (const int r : saves) {
        SCOPED_TRACE(r);
        const std::string again = output_path("states_again_" + std::to_string(r) + ".state");
        const PlayedRun loaded =
            play("from_" + std::to_string(r),
                 "--load-state " + in_quotes(state_path(r)) + " --save-state " + std::to_string(r) +
                     ":" + in_quotes(again),
                 r);
        ASSERT_EQ(loaded.result.exit_code, 0) << loaded.result.err;
        // The game printed its start line before R; what comes after is the same.
        EXPECT_TRUE(ends_with(straight.result.out, loaded.result.out));
        EXPECT_NE(loaded.result.out.find("Last FPS"), std::string::npos);
        EXPECT_TRUE(ends_with(straight.trace, loaded.trace));
        EXPECT_GT(loaded.trace.size(), 1000u);
        // The same samples from the state's retrace on, after the 44-byte header.
        EXPECT_TRUE(ends_with(straight.wav, loaded.wav.substr(44)));
        EXPECT_GT(loaded.wav.size(), 44u + 48000u);
        for (std::size_t i = 0; i < kShotRetraces.size(); ++i) {
            if (kShotRetraces[i] >= r) {
                EXPECT_EQ(loaded.shots[i], straight.shots[i]) << kShotRetraces[i];
            }
        }
        EXPECT_EQ(read_file(again), read_file(state_path(r)));
    }
}

TEST(StatePrograms, BadStateFilesAreOneLineAndNoOutput) {
    const std::string good = read_file(state_of_its_own("for_bad"));
    std::string changed = good;
    changed[changed.size() / 2] = static_cast<char>(changed[changed.size() / 2] ^ 0x04);
    std::string other_version = good;
    other_version[9] = 2;
    struct Case {
        std::string name, contents, message;
    };
    const std::vector<Case> cases = {
        {"truncated", good.substr(0, good.size() - 9), "state file: truncated"},
        {"changed", changed, "state is corrupt (checksum mismatch)"},
        {"version", other_version, "state format version 2; this mrvosk reads version 1"},
        {"empty", "", "not a mrvosk state"},
    };
    for (const Case& c : cases) {
        const std::string path = write_output_file("states_bad_" + c.name + ".state", c.contents);
        const std::string trace = output_path("states_bad_" + c.name + ".jsonl");
        fs::remove(trace);
        const ProgramResult r = run_mrvosk(
            "--headless --load-state " + in_quotes(path) + " --trace " + in_quotes(trace),
            "states_bad_" + c.name);
        EXPECT_EQ(r.exit_code, 2) << c.name;
        // The path is quoted, shortened when long.
        EXPECT_EQ(r.err.rfind("mrvosk: cannot load state '", 0), 0u) << r.err;
        EXPECT_TRUE(ends_with(r.err, "': " + c.message + "\n")) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_FALSE(fs::exists(trace)) << c.name;
    }
    const ProgramResult missing = run_mrvosk(
        "--headless --load-state " + in_quotes(output_path("states_none.state")), "states_missing");
    EXPECT_EQ(missing.exit_code, 2);
    EXPECT_NE(missing.err.find("cannot read state"), std::string::npos) << missing.err;
}

TEST(StatePrograms, OptionsAreChecked) {
    const std::string state = state_of_its_own("for_options");
    struct Case {
        std::string args, message;
    };
    const std::vector<Case> cases = {
        {"--save-state 12", "--save-state: expected RETRACE:FILE, got '12'"},
        {"--save-state 0:x", "--save-state: expected a whole number from 1 up, got '0'"},
        {"--load-state a --load-state b", "--load-state given twice"},
        {"--load-state " + in_quotes(state) +
             " --shot 100:" + in_quotes(output_path("states_early.png")),
         "--shot at 100: the run starts after retrace 250 (its state)"},
        {"--load-state " + in_quotes(state) +
             " --save-state 249:" + in_quotes(output_path("states_early")),
         "--save-state at 249: the run starts after retrace 250 (its state)"},
        {"--save-state 5:" + in_quotes(state) + " --load-state " + in_quotes(state),
         "--load-state and --save-state at 5 name the same file '"},
    };
    for (const Case& c : cases) {
        const ProgramResult r = run_mrvosk("--headless " + c.args, "states_options");
        EXPECT_EQ(r.exit_code, 2) << c.args;
        EXPECT_EQ(r.err.rfind("mrvosk: " + c.message, 0), 0u) << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    }
}

}  // namespace
}  // namespace host_test
