/*
 * Calls the level-clear and caught steps directly, without the frame loop, and compares the game's
 * global variables after each call. The first test runs a table of single steps and binds no
 * machine. The second builds a seeded level on a real machine, copies the actors, then calls the
 * caught step twice to follow its state from 1 through 2 to 0. The variables are shared by both
 * tests, so each sets the state it checks before stepping.
 */
#include <gtest/gtest.h>

#include <vector>

#include "data/sequences.h"
#include "devices/sound.h"
#include "platform/pc.h"
#include "shell/game_state.h"
#include "video/hardware.h"
#include "world/actors.h"
#include "world/maze.h"
#include "world/random.h"

namespace {

// Stands for a sound in progress. It lies in a different sequence from the jingle, so a kept sound
// and a replaced one give different pointers.
const std::int16_t* const PLAYING = vosk::seq_pickup.data();

TEST(ShellLevelClear, StartsTheJingleThenWaitsForSilenceThenForBlack) {
    struct Case {
        const char* what;
        int state;
        const std::int16_t* sound;
        int fade;
        int next_state, next_fade;
        const std::int16_t* next_sound;
    };
    // The fade goes from 0 to 1 while running and 2 when black. State 2 with fade 0 becomes state
    // 3 with fade 1 in silence, but stays as it is while PLAYING is set.
    const std::vector<Case> cases = {
        {"start: jingle, actors stop", 1, nullptr, 0, 2, 0, vosk::seq_level_clear.data()},
        {"start replaces what plays", 1, PLAYING, 0, 2, 0, vosk::seq_level_clear.data()},
        {"a sound still plays", 2, PLAYING, 0, 2, 0, PLAYING},
        {"silence starts the fade", 2, nullptr, 0, 3, 1, nullptr},
        {"still fading", 3, nullptr, 1, 3, 1, nullptr},
        {"black but a sound plays", 3, PLAYING, 2, 3, 2, PLAYING},
        {"nothing to do", 0, PLAYING, 0, 0, 0, PLAYING},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        vosk::level_clear_state = static_cast<std::uint8_t>(c.state);
        vosk::sound_seq = c.sound;
        vosk::fade_state = static_cast<std::uint8_t>(c.fade);
        vosk::actors_enabled = 1;
        vosk::level_clear_step();
        EXPECT_EQ(vosk::level_clear_state, c.next_state);
        EXPECT_EQ(vosk::fade_state, c.next_fade);
        EXPECT_EQ(vosk::sound_seq, c.next_sound);
        // Only state 1 switches the actors off; the other rows must keep the 1 set before the
        // step.
        EXPECT_EQ(vosk::actors_enabled, c.state == 1 ? 0 : 1);
    }
}

TEST(ShellCaught, SendsThePlayerBackAndScattersTheWanderersKeepingTheirErasePlaces) {
    platform::Pc pc;
    vosk::hw::bind_machine(pc);
    pc.bios_set_video_mode(0x13);
    vosk::random_seed(4242);
    vosk::clear_actors();
    vosk::generate_level();
    vosk::place_wanderers(1);
    vosk::player = &vosk::actors[0];
    vosk::player->kind = vosk::ACTOR_PLAYER;
    // Current and previous positions are both displaced, so the return shows in x and y while the
    // previous ones must stay displaced.
    vosk::player->x = vosk::player->prev_x = static_cast<std::int16_t>(vosk::player_start_x + 96);
    vosk::player->y = vosk::player->prev_y = static_cast<std::int16_t>(vosk::player_start_y + 2);
    const auto before = vosk::actors;
    vosk::actors_enabled = 1;
    vosk::caught_state = 1;

    vosk::caught_step();
    EXPECT_EQ(vosk::caught_state, 2);
    EXPECT_EQ(vosk::sound_seq, vosk::seq_caught.data());
    EXPECT_EQ(vosk::actors_enabled, 0);
    EXPECT_EQ(vosk::player->x, vosk::player_start_x);
    EXPECT_EQ(vosk::player->y, vosk::player_start_y);
    EXPECT_EQ(vosk::player->prev_x, before[0].prev_x);
    EXPECT_EQ(vosk::player->prev_y, before[0].prev_y);
    int moved = 0;
    for (int slot = 1; slot < vosk::ACTOR_SLOTS; ++slot) {
        EXPECT_EQ(vosk::actors[slot].prev_x, before[slot].prev_x) << "slot " << slot;
        EXPECT_EQ(vosk::actors[slot].prev_y, before[slot].prev_y) << "slot " << slot;
        moved += vosk::actors[slot].x != before[slot].x || vosk::actors[slot].y != before[slot].y;
    }
    // The loop covers every slot after the player's, used or not, so one changed position is
    // enough.
    EXPECT_GT(moved, 0);

    // The sound pointer has not moved since the first call, so this state ends without waiting for
    // silence, unlike the level clear.
    vosk::caught_step();
    EXPECT_EQ(vosk::caught_state, 0);
    EXPECT_EQ(vosk::player->x, vosk::player_start_x);
}

}  // namespace
