// The game's reset to its load-time state, which lets one process run many games (the fuzzers):
// a game after a reset must be the game of a freshly started process, trace for trace.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/output/trace_format.h"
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

}  // namespace
}  // namespace host
