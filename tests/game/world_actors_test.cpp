/*
 * Moves actors over a small tile map and checks where they stop, what blocks them and when the
 * player counts as caught; it also checks how wanderers are cleared, placed and tested for view.
 * Map, actors, ghost mode, caught state and camera are global, so the movement cases first open
 * the map, then set walls, then place the player and wanderers, and call move_actor last.
 * Positions are in pixels and map cells in tiles of 16 pixels, and an actor is a box of 16 by 16.
 * Slot 0 is the player, and slots 1 to 15 are for wanderers.
 */
#include <gtest/gtest.h>

#include <vector>

#include "shell/camera.h"
#include "world/random.h"
#include "world_harness.h"

namespace {

using world_test::add_wanderer;
using world_test::only_player_at;
using world_test::set_tile;

// In tiles, unlike the pixel positions in the case tables.
struct Tile {
    int x, y;
};

struct WallCase {
    const char* what;
    std::vector<Tile> walls;
    int x, y, dx, dy;
    int expect_x, expect_y;
    // The default lets a case leave the code out; the last case sets 23 to test the other kind of
    // solid tile.
    std::uint8_t code = vosk::TILE_WALL_BASE;  // what the solid tiles hold
};

TEST(WorldActors, WallsStopEachAxisOnItsOwnVerticalFirst) {
    // An axis whose step would touch a solid tile is refused whole, not shortened: from x = 30, a
    // step of 4 would put the right edge at 49, inside tile column 3, so x stays 30. The vertical
    // step is decided first and the horizontal one is tested from its result. With just tile (3,
    // 3) solid, y goes to 34 because the box still lies in column 2; moving right would then touch
    // the tile, so x stays 32.
    const std::vector<WallCase> cases = {
        {"open floor, diagonal", {}, 32, 32, 2, 2, 34, 34},
        {"wall east: slides down", {{3, 2}, {3, 3}}, 32, 32, 2, 2, 32, 34},
        {"wall south: slides right", {{2, 3}, {3, 3}}, 32, 32, 2, 2, 34, 32},
        {"only the diagonal tile: vertical goes", {{3, 3}}, 32, 32, 2, 2, 32, 34},
        {"only the diagonal tile, up-left", {{1, 1}}, 32, 32, -2, -2, 32, 30},
        {"4 px step, wall 2 px away: refused", {{3, 2}}, 30, 32, 4, 0, 30, 32},
        {"2 px step, wall 2 px away: taken", {{3, 2}}, 30, 32, 2, 0, 32, 32},
        {"4 px step down, wall 2 px away", {{2, 2}}, 32, 14, 0, 4, 32, 14},
        {"straddling two columns meets a wall under the second", {{3, 3}}, 40, 32, 0, 2, 40, 32},
        {"x = 0 moving left keeps the vertical step", {}, 0, 32, -2, 2, 0, 34},
        {"y = 0 moving up keeps the horizontal step", {}, 32, 0, -2, -2, 30, 0},
        {"no step at all", {{2, 2}}, 32, 32, 0, 0, 32, 32},
        {"code 23 is solid too", {{2, 1}}, 32, 32, 0, -2, 32, 32, 23},
    };
    for (const WallCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Without a fresh map the walls of the previous case would still stand.
        world_test::open_map();
        for (const Tile& t : c.walls) set_tile(t.x, t.y, c.code);
        only_player_at(c.x, c.y);
        vosk::move_actor(*vosk::player, static_cast<std::int16_t>(c.dx),
                         static_cast<std::int16_t>(c.dy));
        EXPECT_EQ(vosk::player->x, c.expect_x);
        EXPECT_EQ(vosk::player->y, c.expect_y);
    }
}

// Describes one mover and one other actor. The player is part of the scene in either role, so the
// mover's slot also decides which of the two positions is the player's.
struct ActorCase {
    const char* what;
    int mover_slot;  // 0: the player moves
    int mover_x, mover_y, dx, dy;
    int other_x, other_y;  // the player when a wanderer moves, a wanderer in slot 1 otherwise
    bool ghost;
    int expect_x, expect_y;
    bool caught;
};

TEST(WorldActors, ActorsBlockOrCatchByBoxOverlap) {
    // Boxes overlap when they are less than 16 pixels apart on both axes. A wanderer going from
    // 117 to 115 beside a player at 100 catches and keeps its step, while one that ends at 116
    // merely touches. Against a ghost player the same overlap blocks the wanderer instead, on that
    // axis alone. A zero step makes no catch even when the boxes already overlap.
    const std::vector<ActorCase> cases = {
        {"wanderer ends 16 px from the player", 3, 118, 100, -2, 0, 100, 100, false, 116, 100,
         false},
        {"wanderer ends 15 px from the player: caught, step done", 3, 117, 100, -2, 0, 100, 100,
         false, 115, 100, true},
        {"wanderer from below, 15 px", 3, 100, 117, 0, -2, 100, 100, false, 100, 115, true},
        {"player walks into a wanderer", 0, 100, 100, 2, 2, 117, 117, false, 102, 102, true},
        {"player alongside a wanderer, 16 px apart", 0, 100, 100, 0, 2, 116, 100, false, 100, 102,
         false},
        {"zero step while overlapping", 0, 100, 100, 0, 0, 105, 105, false, 100, 100, false},
        {"wanderer on the player's start", 3, 100, 100, 0, 2, 100, 100, false, 100, 102, true},
        {"ghost player walks through a wanderer", 0, 100, 100, 2, 2, 110, 110, true, 102, 102,
         false},
        {"wanderer blocked by a ghost player", 3, 117, 100, -2, 0, 100, 100, true, 117, 100, false},
        {"wanderer sliding past a ghost player", 3, 117, 100, -2, 2, 100, 100, true, 117, 102,
         false},
    };
    for (const ActorCase& c : cases) {
        SCOPED_TRACE(c.what);
        world_test::open_map();
        if (c.mover_slot == 0) {
            only_player_at(c.mover_x, c.mover_y);
            add_wanderer(1, c.other_x, c.other_y);
        } else {
            only_player_at(c.other_x, c.other_y);
            add_wanderer(c.mover_slot, c.mover_x, c.mover_y);
        }
        // Written for both values, so a ghost case does not carry over into the next one.
        vosk::ghost_mode = c.ghost;
        vosk::actor& mover = vosk::actors[c.mover_slot];
        vosk::move_actor(mover, static_cast<std::int16_t>(c.dx), static_cast<std::int16_t>(c.dy));
        EXPECT_EQ(mover.x, c.expect_x);
        EXPECT_EQ(mover.y, c.expect_y);
        EXPECT_EQ(vosk::caught_state, c.caught ? 1 : 0);
    }
}

TEST(WorldActors, WanderersBlockEachOtherAndACatchStopsTheTests) {
    // A wanderer in slot 2 would block slot 5's step, but slot 0, the player, comes first and
    // catches: the step is completed and slot 2 is never looked at.
    struct CatchCase {
        int mover_x, mover_y, dx, dy, blocker_x, blocker_y, expect_x, expect_y;
    };
    // The blocker overlaps the mover before and after the step, so it would refuse the step if it
    // were tested. In the first case the mover ends at (115, 100), 15 pixels from the player and 2
    // and 4 pixels from the blocker at (117, 96).
    const std::vector<CatchCase> cases = {
        {117, 100, -2, 0, 117, 96, 115, 100},   // caught by the horizontal test
        {100, 117, 0, -2, 104, 117, 100, 115},  // caught by the vertical test
    };
    for (const CatchCase& c : cases) {
        world_test::open_map();
        only_player_at(100, 100);
        add_wanderer(2, c.blocker_x, c.blocker_y);
        vosk::actor& mover = add_wanderer(5, c.mover_x, c.mover_y);
        vosk::move_actor(mover, static_cast<std::int16_t>(c.dx), static_cast<std::int16_t>(c.dy));
        EXPECT_EQ(vosk::caught_state, 1);
        EXPECT_EQ(mover.x, c.expect_x);
        EXPECT_EQ(mover.y, c.expect_y);
    }

    // Two wanderers on one tile hold each other on every axis.
    vosk::caught_state = 0;
    // Far from the actors left by the last case, so these two meet just each other. They share a
    // position, and a step of 2 pixels cannot end the overlap, so it is refused; as neither is the
    // player, nothing is caught.
    vosk::actor& a = add_wanderer(6, 300, 300);
    add_wanderer(7, 300, 300);
    vosk::move_actor(a, 0, 2);
    vosk::move_actor(a, -2, 0);
    vosk::move_actor(a, 2, -2);
    EXPECT_EQ(a.x, 300);
    EXPECT_EQ(a.y, 300);
    EXPECT_EQ(vosk::caught_state, 0);
}

TEST(WorldActors, GhostIgnoresWallsButNotTheEdgesOfTheCoordinateRange) {
    struct GhostCase {
        int x, y, dx, dy, expect_x, expect_y;
    };
    // The axes are judged separately here too: from (32766, 32000) the step to x = 32768 is
    // dropped while y still advances to 32004. At 32767 the step of -4 is taken, since it leads
    // back into the range.
    const std::vector<GhostCase> cases = {
        {32, 32, 4, 4, 36, 36},               // into the wall block
        {0, 0, -2, -2, 0, 0},                 // the top-left edge holds
        {1016, 1016, 2, 2, 1018, 1018},       // off the map to the right and bottom
        {32764, 32764, 2, 2, 32766, 32766},   // still inside 16 bits
        {32766, 32000, 2, 4, 32766, 32004},   // a step past 32767 is dropped, not wrapped
        {32767, 32767, 4, -4, 32767, 32763},  //
    };
    for (const GhostCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        world_test::open_map();
        // A wall column and a wall row that cross at tile (2, 2), where the first case starts, so
        // that player moves from inside solid tiles.
        for (int y = 0; y < 64; ++y) set_tile(2, y, vosk::wall_code);
        for (int x = 0; x < 64; ++x) set_tile(x, 2, vosk::wall_code);
        only_player_at(c.x, c.y);
        // In the first case this is (34, 34), overlapping the player at (32, 32), which would be a
        // catch without ghost mode.
        add_wanderer(1, c.x + 2, c.y + 2);
        vosk::ghost_mode = 1;
        vosk::move_actor(*vosk::player, static_cast<std::int16_t>(c.dx),
                         static_cast<std::int16_t>(c.dy));
        EXPECT_EQ(vosk::player->x, c.expect_x);
        EXPECT_EQ(vosk::player->y, c.expect_y);
        EXPECT_EQ(vosk::caught_state, 0);
    }
}

// Ghost mode switched off while the player is outside the map: nothing out there is solid, and
// no cell outside level_map is read (the sanitizer watches the map's edges).
TEST(WorldActors, PlayerOutsideTheMapMovesOverNoTiles) {
    world_test::open_map();
    // In tiles this is column 68 and row 125, past the 64 by 64 map on both axes.
    only_player_at(1100, 2000);
    vosk::move_actor(*vosk::player, -4, 2);
    EXPECT_EQ(vosk::player->x, 1096);
    EXPECT_EQ(vosk::player->y, 2002);
    EXPECT_FALSE(vosk::tile_is_solid(64, 0));
    EXPECT_FALSE(vosk::tile_is_solid(0, 64));
    // 2047 is the highest tile that a 16-bit position reaches: 32767 / 16, rounded down.
    EXPECT_FALSE(vosk::tile_is_solid(2047, 2047));
    // Back into the map the border stops it as a wall does.
    only_player_at(1024, 100);
    // A player at y = 100 covers pixels 100 to 115 and so touches rows 6 and 7. Moving from x =
    // 1024 to 1022 would enter column 63, which ends at pixel 1023.
    set_tile(63, 6, vosk::wall_code);
    set_tile(63, 7, vosk::wall_code);
    vosk::move_actor(*vosk::player, -2, 0);
    EXPECT_EQ(vosk::player->x, 1024);
}

TEST(WorldActors, SolidTilesAreTheFourWallsAndCode23) {
    world_test::open_map();
    for (int code = 0; code < 256; ++code) {
        set_tile(5, 9, static_cast<std::uint8_t>(code));
        // The codes are written as numbers, so a changed constant in the game code cannot change
        // the expectation with it.
        const bool solid = (code >= 98 && code <= 101) || code == 23;
        EXPECT_EQ(vosk::tile_is_solid(5, 9), solid) << code;
    }
}

TEST(WorldActors, ClearActorsFreesEverySlotWithZeroFields) {
    // Non-zero values in the fields, so one that clear_actors missed would show.
    for (auto& a : vosk::actors) a = vosk::actor{3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    vosk::clear_actors();
    for (const auto& a : vosk::actors) {
        EXPECT_EQ(a.kind, vosk::ACTOR_FREE);
        // The combined bits are zero only if each field is zero; unlike in a sum, opposite values
        // cannot cancel.
        EXPECT_EQ(a.x | a.y | a.prev_x | a.prev_y | a.vx | a.vy, 0);
        EXPECT_EQ(a.facing | a.frame | a.anim_tick, 0);
    }
}

TEST(WorldActors, PlaceWanderersDrawsXThenYUntilATileIsNotSolid) {
    // Solid everywhere except every third column, so many draws are thrown away.
    world_test::open_map();
    // Columns 0, 3, 6 and so on to 63 stay open, 22 of the 64, so about two draws in three hit a
    // wall.
    for (int i = 0; i < 64 * 64; ++i) {
        if (i % 64 % 3 != 0) vosk::level_map[i] = vosk::wall_code;
    }
    for (std::uint8_t set_prev : {1, 0}) {
        SCOPED_TRACE(int{set_prev});
        only_player_at(500, 500);
        for (int s = 1; s < 16; ++s) {
            // Old contents that differ from what placing writes, which shows the fields it sets
            // and those it leaves: the previous position stays (3, 4) when set_prev is 0.
            vosk::actors[s] = vosk::actor{vosk::ACTOR_FREE, 1, 2, 3, 4, 5, 6, 3, 9, 4};
        }
        vosk::random_seed(777);
        // Starts from the same seed and repeats the expected draws step by step, so the order of
        // slots and the number of draws both matter.
        world_test::ReferenceRandom rng(777);
        vosk::place_wanderers(set_prev);
        // Slots are filled from 15 down to 1. Going upwards would assign the same random positions
        // to other slots.
        for (int s = 15; s >= 1; --s) {
            int x, y;
            // A rejected try uses up two numbers, since y is drawn before the tile is tested.
            // Stopping after a bad x would shift the later positions.
            do {
                x = rng.draw() % 64 * 16;
                y = rng.draw() % 64 * 16;
            } while (x / 16 % 3 != 0);
            const vosk::actor& w = vosk::actors[s];
            EXPECT_EQ(w.kind, vosk::ACTOR_WANDERER);
            EXPECT_EQ(w.x, x);
            EXPECT_EQ(w.y, y);
            EXPECT_EQ(w.prev_x, set_prev ? x : 3);
            EXPECT_EQ(w.prev_y, set_prev ? y : 4);
            EXPECT_EQ(w.vx, 0);
            EXPECT_EQ(w.vy, 2);
            EXPECT_EQ(w.frame, 52);
            EXPECT_EQ(w.facing, 3);
            EXPECT_EQ(w.anim_tick, 4);
        }
        // Equal states mean that the placement drew exactly as many numbers as the reference, with
        // none left over after the last wanderer.
        EXPECT_EQ(vosk::random_state, rng.state);
        EXPECT_EQ(vosk::actors[0].x, 500);
    }
}

TEST(WorldActors, InViewOnlyWhenTheWholeBoxIsInTheTwentyOneByThirteenTiles) {
    vosk::camera_tile_x = 2;
    vosk::camera_tile_y = 3;
    struct ViewCase {
        int x, y;
        bool in_view;
    };
    // The view starts at pixel (32, 48) and is 336 by 208 pixels, so a whole box fits up to x = 32
    // + 336 - 16 = 352 and y = 48 + 208 - 16 = 240. The positions at 32767 would wrap to negative
    // if their far edge were computed in 16 bits.
    const std::vector<ViewCase> cases = {
        {32, 48, true},      {31, 48, false},     {32, 47, false},     {352, 48, true},
        {353, 48, false},    {32, 240, true},     {32, 241, false},    {352, 240, true},
        {100, 100, true},    {32767, 100, false}, {100, 32767, false}, {32767, 32767, false},
        {1024, 1024, false},
    };
    for (const ViewCase& c : cases) {
        EXPECT_EQ(
            vosk::actor_in_view(static_cast<std::int16_t>(c.x), static_cast<std::int16_t>(c.y)),
            c.in_view)
            << c.x << "," << c.y;
    }
}

}  // namespace
