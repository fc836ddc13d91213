#include <gtest/gtest.h>

#include <array>
#include <string>

#include "data/sequences.h"
#include "devices/sound.h"
#include "shell/camera.h"
#include "shell/game_state.h"
#include "shell_harness.h"
#include "world/actors.h"
#include "world/behaviour.h"
#include "world/maze.h"

namespace {

using shell_test::GameRun;

void previous_keyboard_handler(platform::Pc&) {}

bool playing(const std::int16_t* first, std::size_t entries) {
    return vosk::sound_seq >= first && vosk::sound_seq < first + entries;
}

int first_pass_with_fade_out(const GameRun& run) {
    for (std::size_t p = 0; p < run.passes.size(); ++p) {
        if (run.passes[p].fade_state == 1) return static_cast<int>(p);
    }
    return -1;
}

TEST(ShellRun, EscOnTheTitleRunsNoPassAndPrintsRateZero) {
    GameRun run;
    run.first_key = shell_test::SCAN_ESC;
    EXPECT_EQ(run.run(-1), 0);
    EXPECT_TRUE(run.passes.empty());
    EXPECT_EQ(run.levels.size(), 1u);
    EXPECT_EQ(run.output, std::string("Hello world!\nLast FPS: 0\n") + shell_test::EXIT_TEXT);
}

TEST(ShellRun, PlayPrintsTheLastFullWindowAndRestoresTheMachine) {
    GameRun run;
    run.pc.dos_set_vector(9, previous_keyboard_handler);
    EXPECT_EQ(run.run(300), 0);
    // A window closes on a 55 ms clock tick, with up to one tick carried in, so it spans 945 to
    // 1055 ms of 70 Hz passes: 66 to 74 of them.
    EXPECT_GE(vosk::last_fps, 66);
    EXPECT_LE(vosk::last_fps, 74);
    EXPECT_EQ(run.output, "Hello world!\nLast FPS: " + std::to_string(vosk::last_fps) + "\n" +
                              shell_test::EXIT_TEXT);
    EXPECT_EQ(run.pc.dos_get_vector(9), previous_keyboard_handler);
    EXPECT_EQ(run.pc.vga().mode(), 3);
}

TEST(ShellRun, TheLevelIsRecordedWithThePlayerOnItsStartAndPlayBeginsMidMap) {
    GameRun run;
    run.run(0);
    ASSERT_EQ(run.levels.size(), 1u);
    const auto& level = run.levels[0];
    EXPECT_EQ(level.actors[0].kind, vosk::ACTOR_PLAYER);
    EXPECT_EQ(level.actors[0].x, level.player_start_x);
    EXPECT_EQ(level.actors[0].prev_y, level.player_start_y);
    EXPECT_EQ(level.actors[0].facing, vosk::DIR_EAST);
    EXPECT_EQ(level.actors[0].frame, 39);
    ASSERT_FALSE(run.passes.empty());
    const auto& first = run.passes[0];
    EXPECT_EQ(first.frame_counter, 0);
    EXPECT_EQ(first.camera_tile_x, 32);
    EXPECT_EQ(first.camera_tile_y, 32);
    EXPECT_EQ(first.camera_idle_frames, 20);
    EXPECT_EQ(first.actors_enabled, 0);
}

// The game's own choice: a tone that sounds when Esc is released is switched off at exit.
TEST(ShellRun, ShutdownSilencesASoundingTone) {
    GameRun run;
    bool sounding_at_last_pass = false;
    run.on_pass = [&](int pass) {
        if (pass == 100) run.tap({shell_test::SCAN_4});
        sounding_at_last_pass = run.pc.speaker().sounding();
    };
    run.run(103);
    EXPECT_TRUE(sounding_at_last_pass);
    EXPECT_FALSE(run.pc.speaker().sounding());
}

// The shown page changes exactly on odd passes, across the frame_counter wrap and across the
// level advance, whose pass becomes odd.
TEST(ShellRun, OnlyOddPassesShowAPageAcrossTheWrapAndTheAdvance) {
    GameRun run;
    run.on_pass = [](int pass) {
        if (pass == 300) vosk::level_clear_state = 1;
    };
    run.run(600);
    ASSERT_EQ(run.levels.size(), 2u);
    int wraps = 0;
    int advances = 0;
    for (std::size_t p = 0; p + 1 < run.passes.size(); ++p) {
        const int counter = run.passes[p].frame_counter;
        const int next = run.passes[p + 1].frame_counter;
        const bool ran_advance = run.passes[p + 1].level_number != run.passes[p].level_number;
        advances += ran_advance;
        wraps += counter == 255 && next == 0;
        EXPECT_EQ(next, ran_advance ? 2 : (counter + 1) % 256) << "pass " << p;
        const bool odd_pass = (next - 1) % 2 != 0;
        // The level screen inside the advance flips once more.
        const bool page_changed = run.show_pages[p + 1] != run.show_pages[p];
        EXPECT_EQ(page_changed != ran_advance, odd_pass) << "pass " << p;
    }
    EXPECT_GE(wraps, 1);
    EXPECT_EQ(advances, 1);
}

TEST(ShellRun, AdvanceFromLevel255WrapsAndStartsTheNextLevelAtOnce) {
    GameRun run;
    std::array<std::uint8_t, 3> colour_15{};
    run.on_pass = [&](int pass) {
        if (pass == 11) colour_15 = run.pc.vga().dac_entry(15);
        if (pass != 10) return;
        vosk::level_number = 255;
        vosk::items_collected = 3;
        vosk::camera_tile_x = 7;
        vosk::camera_idle_frames = 5;
        vosk::fade_state = 2;
        vosk::level_clear_state = 3;
    };
    run.run(12);
    ASSERT_EQ(run.levels.size(), 2u);
    const auto& level = run.levels[1];
    const auto& next = run.passes[11];
    EXPECT_EQ(level.level_number, 0);
    EXPECT_EQ(next.level_number, 0);
    EXPECT_EQ(next.frame_counter, 2);
    EXPECT_EQ(next.camera_tile_x, 32);
    EXPECT_EQ(next.camera_tile_y, 32);
    // No camera step in the advance pass: the follow wait and the fine offsets stand still.
    EXPECT_EQ(next.camera_idle_frames, 5);
    EXPECT_EQ(next.fine_scroll_x, run.passes[10].fine_scroll_x);
    EXPECT_EQ(next.fine_scroll_y, run.passes[10].fine_scroll_y);
    EXPECT_EQ(next.items_collected, 0);
    EXPECT_EQ(next.actors_enabled, 1);
    EXPECT_EQ(next.level_clear_state, 0);
    EXPECT_EQ(next.fade_state, 0);
    EXPECT_EQ(next.actors[0].x, level.player_start_x);
    EXPECT_EQ(next.actors[0].prev_y, level.player_start_y);
    // The level screen flips once and the advance pass, odd from the advance on, once more.
    EXPECT_EQ(run.show_pages[11], run.show_pages[10]);
    // The level screen's fade step is undone in the advance pass itself.
    EXPECT_EQ(colour_15, (std::array<std::uint8_t, 3>{63, 63, 63}));
}

TEST(ShellRun, ANumberKeyDuringTheClearWaitDelaysTheFade) {
    GameRun run;
    run.on_pass = [&](int pass) {
        if (pass == 20) vosk::level_clear_state = 1;
        if (pass == 50) run.tap({shell_test::SCAN_4});
    };
    run.run(150);
    // The jingle alone would end in pass 60 and show the fade from pass 62 on; the 28 entries
    // started by the key push it past pass 50 + 28.
    const int fade = first_pass_with_fade_out(run);
    EXPECT_GE(fade, 50 + 28);
    EXPECT_LE(fade, 50 + 31);
    EXPECT_EQ(run.levels.size(), 2u);
}

TEST(ShellRun, CaughtAndClearInOnePassStillClearTheLevel) {
    GameRun run;
    bool caught_sound = false;
    run.on_pass = [&](int pass) {
        if (pass == 20) {
            vosk::level_clear_state = 1;
            vosk::caught_state = 1;
            vosk::player->x = static_cast<std::int16_t>(vosk::player->x + 32);
        }
        if (pass == 21) {
            caught_sound = playing(vosk::seq_caught.data(), vosk::seq_caught.size());
        }
    };
    run.run(120);
    const auto& after = run.passes[21];
    EXPECT_TRUE(caught_sound);
    EXPECT_EQ(after.caught_state, 2);
    EXPECT_EQ(after.level_clear_state, 2);
    EXPECT_EQ(after.actors[0].x, after.player_start_x);
    // The fade follows the five entries of the caught sound, not the jingle's 41.
    const int fade = first_pass_with_fade_out(run);
    EXPECT_GT(fade, 21);
    EXPECT_LE(fade, 20 + 8);
    EXPECT_EQ(run.levels.size(), 2u);
}

}  // namespace
