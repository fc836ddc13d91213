// The game's reset to its load-time state, which lets one process run many games (the fuzzers):
// a game after a reset must be the game of a freshly started process, trace for trace.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/base/options.h"
#include "host/input/key_script.h"
#include "host/output/trace_format.h"
#include "host/session/session.h"
#include "program_runner.h"
#include "shell/reset.h"
#include "tests/game/shell_harness.h"

namespace host {
namespace {

std::vector<std::string> trace_of(const shell_test::GameRun& run) {
    std::vector<std::string> lines;
    for (const vosk::StateSnapshot& level : run.levels) lines.push_back(format_level_record(level));
    for (std::size_t i = 0; i < run.passes.size(); ++i) {
        lines.push_back(format_pass_record(run.passes[i], i));
    }
    return lines;
}

std::vector<std::string> play_reference_game() {
    shell_test::GameRun run;
    run.run(400);
    return trace_of(run);
}

// Another game that leaves as much behind as it can: other seed, keys held at the quit, ghost
// mode on, a sound playing, the camera panned.
void play_a_different_game() {
    shell_test::GameRun run;
    run.pc.set_calendar_base(1'234'567);
    run.on_pass = [&](int pass) {
        if (pass == 5) run.pc.keyboard().enqueue({0x31, 0xB1, 0x20, 0xE0, 0x4D, 0x04, 0x84});
    };
    run.run(300);
}

TEST(GameReset, AGameAfterAResetIsTheGameOfAFreshProcess) {
    // ctest starts every test in its own process: this first game starts from the load state.
    const std::vector<std::string> fresh = play_reference_game();
    vosk::reset_to_load_state();
    play_a_different_game();
    vosk::reset_to_load_state();
    const std::vector<std::string> after_reset = play_reference_game();
    ASSERT_EQ(fresh.size(), after_reset.size());
    for (std::size_t i = 0; i < fresh.size(); ++i) ASSERT_EQ(fresh[i], after_reset[i]) << i;
}

// A session is a program run: the one before it in this process (the fuzzers, the tests, a core
// that RetroArch restarts) must leave nothing behind. The game ends on Esc, which stays down in
// its own key table.
std::string session_trace(const std::string& tag) {
    Options options;
    options.headless = true;
    options.trace_path = host_test::output_path(tag);
    {
        platform::Pc pc(platform::make_virtual_time());
        pc.set_calendar_base(1228);
        Session session(
            options, load_key_script(std::string(VOSK_TEST_DATA) + "/golden/exit_clear.keys"), pc);
        EXPECT_EQ(session.run(), 0);
    }
    return host_test::read_file(*options.trace_path);
}

TEST(GameReset, EverySessionStartsFromTheLoadState) {
    const std::string first = session_trace("reset_first.jsonl");
    ASSERT_FALSE(first.empty());
    EXPECT_TRUE(first == session_trace("reset_second.jsonl"))
        << "reset_first.jsonl and reset_second.jsonl differ";
}

}  // namespace
}  // namespace host
