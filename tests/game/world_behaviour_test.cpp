/*
 * The tests run actor steering, movement, item pickup, animation, erasing and drawing on an
 * emulated PC, then compare the global game state and the pixels in video memory with tables of
 * expected results. Each test starts from an open floor map with a single player, and changes only
 * the tiles, keys or velocities it needs before calling the update or draw step. Because the state
 * lives in globals, loops over cases put back whatever the previous case altered. Tests that
 * involve chance search for a suitable seed with an independent generator or fix one, so the draws
 * are known beforehand.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <utility>
#include <vector>

#include "data/sequences.h"
#include "data/tile_sheet.h"
#include "devices/sound.h"
#include "platform/pc.h"
#include "shell/camera.h"
#include "video/display.h"
#include "video/hardware.h"
#include "video/tiles.h"
#include "world/behaviour.h"
#include "world/random.h"
#include "world_harness.h"

namespace {

using world_test::add_wanderer;
using world_test::set_tile;
using world_test::tile_at;

// Fill colour for pixels that nothing has drawn on. A drawn pixel of this same colour could not be
// told from an untouched one.
constexpr std::uint8_t SENTINEL = 0x5A;

class WorldBehaviour : public ::testing::Test {
  protected:
    // The order matters for the video part: the machine is bound before the game code touches
    // hardware, and the mode is set before unchaining because a mode set puts the VGA back into
    // its chained layout. The tile upload comes last, once the planes and page layout are in
    // place.
    void SetUp() override {
        vosk::hw::bind_machine(pc);
        pc.bios_set_video_mode(0x13);
        vosk::unchain_vga();
        vosk::init_video_layout();
        vosk::upload_tile_cache();
        world_test::open_map();
        // Pixel 160 is the left and top edge of tile 10, so the 16 x 16 player box starts exactly
        // on tile (10, 10) and overlaps no neighbour.
        world_test::only_player_at(160, 160);
        set_camera(0, 0);
        vosk::sound_seq = nullptr;
        vosk::items_collected = 0;
        vosk::level_clear_state = 0;
        vosk::action_latch = 0;
    }

    // Keeps the tile and pixel forms of the camera in agreement, at 16 pixels to a tile: (1, 2)
    // gives pixel (16, 32). Setting only one pair would leave the two describing different
    // windows.
    static void set_camera(int tile_x, int tile_y) {
        vosk::camera_tile_x = static_cast<std::int16_t>(tile_x);
        vosk::camera_tile_y = static_cast<std::int16_t>(tile_y);
        vosk::camera_px_x = static_cast<std::int16_t>(tile_x * 16);
        vosk::camera_px_y = static_cast<std::int16_t>(tile_y * 16);
    }

    // One update in which the player steps from (x - vx, y - vy) to (x, y).
    static void step_player_to(int x, int y, int vx, int vy) {
        // Starting one velocity behind the target makes the update itself perform the arrival:
        // (160, 160) with velocity (2, 0) starts at (158, 160). The assertions catch a blocked
        // step, but they only leave this helper; the calling test carries on.
        vosk::player->x = static_cast<std::int16_t>(x - vx);
        vosk::player->y = static_cast<std::int16_t>(y - vy);
        vosk::player->vx = static_cast<std::int16_t>(vx);
        vosk::player->vy = static_cast<std::int16_t>(vy);
        vosk::update_actors();
        ASSERT_EQ(vosk::player->x, x);
        ASSERT_EQ(vosk::player->y, y);
    }

    // With four planes enabled, one byte written sets four neighbouring pixels, so PAGE_BYTES
    // writes cover the page. The 16-bit cast wraps the offset within the 64 KB video segment.
    void fill_draw_page(std::uint8_t colour) {
        vosk::hw::outpw(0x3C4, 0x0F02);  // Map Mask: all four planes
        for (int i = 0; i < vosk::PAGE_BYTES; ++i) {
            vosk::vram[static_cast<std::uint16_t>(vosk::draw_page + i)] = colour;
        }
    }
    // In the unchained layout the low two bits of x choose the plane, and four pixels share one
    // address. A row is 84 bytes, or 336 pixels. Pixel (18, 2) is on plane 2 at offset 2 * 84 + 4
    // = 172 from the page start.
    std::uint8_t page_pixel(int px, int py) {
        return pc.vga().plane_byte(
            px & 3, static_cast<std::uint16_t>(vosk::draw_page + py * 84 + (px >> 2)));
    }
    // Pictures are stored one after another, 256 bytes each, row by row. Tile 2 at column 3, row 1
    // is byte 512 + 16 + 3 = 531.
    static std::uint8_t sheet_pixel(int tile, int c, int r) {
        return vosk::tile_sheet[tile * 256 + r * 16 + c];
    }
    // True when the 16 x 16 page square at (px, py) shows cached tile `tile`.
    bool page_shows_cached_tile(int px, int py, int tile) {
        for (int r = 0; r < 16; ++r) {
            for (int c = 0; c < 16; ++c) {
                const std::uint8_t s = sheet_pixel(tile, c, r);
                // A transparent sheet pixel must show as 0 on the page, not as the sentinel,
                // because a background tile has to cover whatever was there before it.
                if (page_pixel(px + c, py + r) != (s == vosk::TRANSPARENT ? 0 : s)) return false;
            }
        }
        return true;
    }
    bool page_square_is(int px, int py, std::uint8_t colour) {
        for (int r = 0; r < 16; ++r) {
            for (int c = 0; c < 16; ++c) {
                if (page_pixel(px + c, py + r) != colour) return false;
            }
        }
        return true;
    }

    // GoogleTest builds a new fixture object for each test, so video memory starts afresh while
    // the game's globals carry over and need SetUp.
    platform::Pc pc;
};

// Base speed is 2 per axis and the speed key doubles it. Right wins over left and down wins over
// up. Only a change of facing restarts the animation, at frame 36 for west or 39 for east with the
// tick at 0; vertical movement leaves the facing alone.
TEST_F(WorldBehaviour, SteeringSetsVelocityFacingAndFirstFrame) {
    struct SteerCase {
        const char* what;
        bool left, right, up, down, speed;
        std::uint8_t facing_before;
        int vx, vy;
        std::uint8_t facing, frame, anim_tick;
    };
    // Starting from frame 40, anim_tick 2.
    const std::vector<SteerCase> cases = {
        {"nothing held", false, false, false, false, false, vosk::DIR_EAST, 0, 0, 1, 40, 2},
        {"left turns west", true, false, false, false, false, vosk::DIR_EAST, -2, 0, 3, 36, 0},
        {"left while west keeps the frame", true, false, false, false, false, vosk::DIR_WEST, -2, 0,
         3, 40, 2},
        {"left and right: right, east", true, true, false, false, false, vosk::DIR_EAST, 2, 0, 1,
         39, 0},
        {"right while east", false, true, false, false, false, vosk::DIR_EAST, 2, 0, 1, 40, 2},
        {"up", false, false, true, false, false, vosk::DIR_EAST, 0, -2, 1, 40, 2},
        {"up and down: down", false, false, true, true, false, vosk::DIR_EAST, 0, 2, 1, 40, 2},
        {"speed doubles both", true, false, true, false, true, vosk::DIR_WEST, -4, -4, 3, 40, 2},
        {"speed alone", false, false, false, false, true, vosk::DIR_EAST, 0, 0, 1, 40, 2},
    };
    for (const SteerCase& c : cases) {
        SCOPED_TRACE(c.what);
        vosk::move_left = c.left;
        vosk::move_right = c.right;
        vosk::move_up = c.up;
        vosk::move_down = c.down;
        vosk::speed_key = c.speed;
        // Steering changes these three fields, so each case needs them set again; otherwise a turn
        // in one case would decide whether the next one counts as a turn.
        vosk::player->facing = c.facing_before;
        vosk::player->frame = 40;
        vosk::player->anim_tick = 2;
        vosk::steer_player();
        EXPECT_EQ(vosk::player->vx, c.vx);
        EXPECT_EQ(vosk::player->vy, c.vy);
        EXPECT_EQ(vosk::player->facing, c.facing);
        EXPECT_EQ(vosk::player->frame, c.frame);
        EXPECT_EQ(vosk::player->anim_tick, c.anim_tick);
    }
}

// The special sound belongs to the step from 9 to 10 exactly. Going from 10 to 11 plays the
// ordinary pickup again, so a test for ten or more would fail the last case.
TEST_F(WorldBehaviour, AnItemPlaysThePickupAndTheTenthPlaysAllItems) {
    struct ItemCase {
        int before;
        const std::int16_t* sound;
    };
    const std::vector<ItemCase> cases = {
        {0, vosk::seq_pickup.data()},
        {8, vosk::seq_pickup.data()},
        {9, vosk::seq_all_items.data()},
        {10, vosk::seq_pickup.data()},
    };
    for (const ItemCase& c : cases) {
        SCOPED_TRACE(c.before);
        // Taking the item turns its tile into floor, so it is laid down again for each case.
        set_tile(10, 10, vosk::TILE_ITEM);
        vosk::items_collected = static_cast<std::uint8_t>(c.before);
        vosk::sound_seq = nullptr;
        step_player_to(160, 160, 2, 0);  // all four corners on tile (10, 10)
        // Four corners touch the same item, yet it may count only once.
        EXPECT_EQ(vosk::items_collected, c.before + 1);
        EXPECT_EQ(vosk::sound_seq, c.sound);
        EXPECT_EQ(tile_at(10, 10), vosk::TILE_FLOOR);
    }
}

TEST_F(WorldBehaviour, TwoItemsUnderTheBoxAreBothTaken) {
    set_tile(10, 10, vosk::TILE_ITEM);
    set_tile(11, 11, vosk::TILE_ITEM);
    set_tile(12, 10, vosk::TILE_ITEM);  // just beside the box
    // The box covers pixels 168 to 183 on both axes, which is tiles 10 and 11. Tile 12 begins at
    // pixel 192, so its item must stay.
    step_player_to(168, 168, 2, 2);
    EXPECT_EQ(vosk::items_collected, 2);
    EXPECT_EQ(tile_at(10, 10), vosk::TILE_FLOOR);
    EXPECT_EQ(tile_at(11, 11), vosk::TILE_FLOOR);
    EXPECT_EQ(tile_at(12, 10), vosk::TILE_ITEM);
}

TEST_F(WorldBehaviour, APlayerThatDoesNotMoveTakesNothingAndNeverLeaves) {
    set_tile(10, 10, vosk::TILE_ITEM);
    // The box ends at pixel 175 and this wall begins at 176, so a step east of even one pixel is
    // blocked.
    set_tile(11, 10, vosk::wall_code);
    vosk::player->x = 160;
    vosk::player->y = 160;
    for (int vx : {0, 2}) {  // standing, then pushing against the wall
        vosk::player->vx = static_cast<std::int16_t>(vx);
        vosk::update_actors();
        EXPECT_EQ(vosk::items_collected, 0);
        EXPECT_EQ(tile_at(10, 10), vosk::TILE_ITEM);
    }
    // The velocity is still 2 from the last pass, so this checks a player pushing against the wall
    // while centred on the exit, not one standing idle.
    set_tile(10, 10, vosk::TILE_EXIT);
    vosk::update_actors();
    EXPECT_EQ(vosk::level_clear_state, 0);
}

// Measured from the tile's edge, the centre must lie at 4 to 11 on both axes. At x = 156 the
// centre is 164, which is 4 inside and clears; at 155 it is 3 inside and does not. At 163 it is 11
// inside, at 164 it is 12.
TEST_F(WorldBehaviour, TheExitNeedsTheCentreFourToElevenPixelsInside) {
    struct ExitCase {
        int x, y;
        bool clears;
    };
    // Exit tile (10, 10) covers pixels 160..175; the centre is (x + 8, y + 8).
    const std::vector<ExitCase> cases = {
        {156, 160, true}, {155, 160, false}, {163, 160, true},  {164, 160, false},
        {160, 156, true}, {160, 155, false}, {160, 163, true},  {160, 164, false},
        {156, 156, true}, {163, 163, true},  {155, 164, false}, {150, 150, false},
    };
    for (const ExitCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        set_tile(10, 10, vosk::TILE_EXIT);
        // The state stays at 1 once set, so without this reset an earlier success would hide
        // behind a case that should not clear.
        vosk::level_clear_state = 0;
        step_player_to(c.x, c.y, 2, 0);
        EXPECT_EQ(vosk::level_clear_state, c.clears ? 1 : 0);
        EXPECT_EQ(tile_at(10, 10), vosk::TILE_EXIT);
    }
}

TEST_F(WorldBehaviour, TheActionKeyTogglesAMarkerOnPlainFloorOnlyAndAlwaysSounds) {
    struct MarkerCase {
        std::uint8_t under, after;
    };
    const std::vector<MarkerCase> cases = {
        {vosk::TILE_FLOOR, vosk::TILE_MARKER},    {vosk::TILE_MARKER, vosk::TILE_FLOOR},
        {vosk::TILE_SHADE_N, vosk::TILE_SHADE_N}, {vosk::TILE_SHADE_E_NE, vosk::TILE_SHADE_E_NE},
        {vosk::TILE_EXIT, vosk::TILE_EXIT},       {vosk::TILE_ITEM, vosk::TILE_ITEM},
    };
    for (const MarkerCase& c : cases) {
        SCOPED_TRACE(int{c.under});
        // The centre (160, 160) picks tile (10, 10) of the four under the box.
        vosk::player->x = 152;
        // The box spans pixels 152 to 167 and so touches tiles 9 and 10 on both axes, while its
        // centre, 152 + 8 = 160, falls in tile 10 alone.
        vosk::player->y = 152;
        // Zero velocity keeps pickup out of the picture: the item case must leave both its tile
        // and the item count unchanged.
        vosk::player->vx = vosk::player->vy = 0;
        set_tile(10, 10, c.under);
        vosk::sound_seq = nullptr;
        vosk::action_latch = 1;
        vosk::update_actors();
        EXPECT_EQ(tile_at(10, 10), c.after);
        EXPECT_EQ(tile_at(9, 9), vosk::TILE_FLOOR);
        EXPECT_EQ(vosk::sound_seq, vosk::seq_marker.data());
        // The update must use up the key press, or one press would toggle the marker again on the
        // next update.
        EXPECT_EQ(vosk::action_latch, 0);
        EXPECT_EQ(vosk::items_collected, 0);
    }
    vosk::sound_seq = nullptr;
    vosk::update_actors();  // no key, no sound
    EXPECT_EQ(vosk::sound_seq, nullptr);
}

// The frame advances on updates 3, 6 and 9 and wraps within the three frames of the facing, such
// as 39, 40, 41, 39. Velocity drives it, not distance covered: a blocked player still walks on the
// spot, and doubling the speed does not quicken the frames.
TEST_F(WorldBehaviour, PlayerFramesFollowTheVelocityEveryThirdUpdate) {
    struct AnimCase {
        const char* what;
        std::uint8_t facing;
        int vx, vy;
        bool wall_ahead;
        std::vector<int> frames;  // after each update
    };
    const std::vector<int> east = {39, 39, 40, 40, 40, 41, 41, 41, 39};
    const std::vector<AnimCase> cases = {
        {"walking east", vosk::DIR_EAST, 2, 0, false, east},
        {"walking west", vosk::DIR_WEST, -2, 0, false, {36, 36, 37, 37, 37, 38, 38, 38, 36}},
        {"fast is the same rate", vosk::DIR_EAST, 4, 4, false, east},
        {"walking on the spot against a wall", vosk::DIR_EAST, 2, 0, true, east},
        {"standing", vosk::DIR_EAST, 0, 0, false, {39, 39, 39, 39, 39, 39, 39, 39, 39}},
        {"vertical steps facing east", vosk::DIR_EAST, 0, -2, false, east},
    };
    for (const AnimCase& c : cases) {
        SCOPED_TRACE(c.what);
        world_test::open_map();
        if (c.wall_ahead) set_tile(11, 10, vosk::wall_code);
        // Placing the player anew also restarts the animation count, so each case begins its
        // three-update rhythm from the same point.
        world_test::only_player_at(160, 160);
        vosk::player->facing = c.facing;
        vosk::player->frame = c.facing == vosk::DIR_WEST ? 36 : 39;
        vosk::player->vx = static_cast<std::int16_t>(c.vx);
        vosk::player->vy = static_cast<std::int16_t>(c.vy);
        std::vector<int> frames;
        for (std::size_t n = 0; n < c.frames.size(); ++n) {
            vosk::update_actors();
            frames.push_back(vosk::player->frame);
        }
        EXPECT_EQ(frames, c.frames);
    }
}

// Facing west uses frames 52 and 53, the other facings here 54 and 55. The wanderer starts at 52,
// so facing west it moves to 53 at update 5, while facing east it has to switch rows and lands on
// 54.
TEST_F(WorldBehaviour, WandererFramesChangeEveryFifthUpdateInTheRowOfItsFacing) {
    struct AnimCase {
        std::uint8_t facing;
        std::vector<int> changes;  // the frame after updates 5, 10, 15
    };
    const std::vector<AnimCase> cases = {
        {0, {54, 55, 54}},
        {vosk::DIR_EAST, {54, 55, 54}},
        {vosk::DIR_WEST, {53, 52, 53}},
    };
    for (const AnimCase& c : cases) {
        SCOPED_TRACE(int{c.facing});
        world_test::open_map();
        world_test::only_player_at(16, 16);
        vosk::actor& w = add_wanderer(4, 320, 320, 0, 2);
        w.facing = c.facing;
        // A moving wanderer makes a chance draw on each update, and a turn would change its facing
        // and so the expected row. The seed has to give 15 draws without a turn, which the
        // assertion in the loop confirms.
        vosk::random_seed(5);
        std::vector<int> changes;
        for (int n = 1; n <= 15; ++n) {
            vosk::update_actors();
            ASSERT_EQ(w.vy, 2) << "the chance turn came up; pick another seed";
            if (n % 5 == 0) changes.push_back(w.frame);
            if (n % 5 != 0) {
                EXPECT_EQ(w.frame, changes.empty() ? 52 : changes.back());
            }
        }
        EXPECT_EQ(changes, c.changes);
    }
}

// Finds a seed whose first draws satisfy `wanted`, with the reference generator.
template <typename Wanted>
std::uint16_t seed_where(Wanted wanted) {
    // The generator is rebuilt for each seed, so the predicate sees the draws from the first one
    // and may take several. The lowest matching seed is returned. If none fits, the test is marked
    // as failed and 0 is returned so that the caller can go on.
    for (int seed = 0; seed < 65536; ++seed) {
        world_test::ReferenceRandom rng(static_cast<std::uint16_t>(seed));
        if (wanted(rng)) return static_cast<std::uint16_t>(seed);
    }
    ADD_FAILURE() << "no such seed";
    return 0;
}

struct Heading {
    int vx, vy;
    std::uint8_t facing;  // from facing 0
};
// Indexed by the direction drawn: north, east, south, west. The vertical entries keep facing 0
// because only a sideways turn changes it.
const std::array<Heading, 4> headings = {{{0, -2, 0}, {2, 0, 1}, {0, 2, 0}, {-2, 0, 3}}};

// The wanderer stands on tile (20, 20) with walls on its four sides. A blocked update must draw
// one new direction and set the velocity from it without moving or trying again, even though that
// direction is blocked as well.
TEST_F(WorldBehaviour, BlockedWanderersDrawOneDirectionEachUpdate) {
    for (int d = 0; d < 4; ++d) {
        SCOPED_TRACE(d);
        world_test::open_map();
        for (auto [x, y] : {std::pair{20, 19}, {21, 20}, {20, 21}, {19, 20}}) {
            set_tile(x, y, vosk::wall_code);
        }
        world_test::only_player_at(16, 16);
        vosk::actor& w = add_wanderer(9, 320, 320, 0, 2);
        const std::uint16_t seed = seed_where([d](auto& rng) { return rng.draw() % 4 == d; });
        vosk::random_seed(seed);
        world_test::ReferenceRandom rng(seed);
        // Advances the model by the one direction draw expected of the game. Comparing the states
        // afterwards would also expose an extra chance draw.
        rng.draw();
        vosk::update_actors();
        EXPECT_EQ(w.x, 320);
        EXPECT_EQ(w.y, 320);
        EXPECT_EQ(w.vx, headings[d].vx);
        EXPECT_EQ(w.vy, headings[d].vy);
        EXPECT_EQ(w.facing, headings[d].facing);
        EXPECT_EQ(vosk::random_state, rng.state) << "exactly one draw";
    }
}

TEST_F(WorldBehaviour, AMovingWandererTakesTheChanceDrawAndTurnsOnSeventyNine) {
    for (bool turns : {false, true}) {
        SCOPED_TRACE(turns);
        world_test::open_map();
        world_test::only_player_at(16, 16);
        vosk::actor& w = add_wanderer(9, 320, 320, 0, 2);
        // The first draw decides whether to turn, when its remainder by 1000 is 79, and a second
        // picks the direction, here 3 for west. Short-circuiting keeps the second draw from being
        // taken in the case without a turn, just as in the game.
        const std::uint16_t seed = seed_where([turns](auto& rng) {
            return (rng.draw() % 1000 == 79) == turns && (!turns || rng.draw() % 4 == 3);
        });
        vosk::random_seed(seed);
        world_test::ReferenceRandom rng(seed);
        rng.draw();
        if (turns) rng.draw();
        vosk::update_actors();
        // The step south happens in both cases, so a chance turn takes effect only from the
        // following update.
        EXPECT_EQ(w.y, 322);  // it moved
        EXPECT_EQ(w.vx, turns ? -2 : 0);
        EXPECT_EQ(w.vy, turns ? 0 : 2);
        EXPECT_EQ(w.facing, turns ? vosk::DIR_WEST : 0);
        EXPECT_EQ(vosk::random_state, rng.state);
    }
}

TEST_F(WorldBehaviour, EraseCopiesOneTwoOrFourTilesUnderThePreviousBox) {
    // The tiles are map coordinates. A box at (78, 63) covers x 78 to 93 and y 63 to 78, reaching
    // two columns and two rows even though it has just one pixel row in the upper one. A box that
    // leaves the window on any side copies nothing, not even its visible part.
    struct EraseCase {
        int prev_x, prev_y;
        std::set<std::pair<int, int>> tiles;
    };
    const std::vector<EraseCase> cases = {
        {64, 48, {{4, 3}}},
        {72, 48, {{4, 3}, {5, 3}}},
        {64, 50, {{4, 3}, {4, 4}}},
        {72, 50, {{4, 3}, {5, 3}, {4, 4}, {5, 4}}},
        {78, 63, {{4, 3}, {5, 3}, {4, 4}, {5, 4}}},
        {31, 50, {}},   // reaches left of the window (camera tile 2)
        {353, 50, {}},  // into the 22nd column of the window
        {64, 241, {}},  // into the 14th row
    };
    set_camera(2, 0);
    // Neighbouring tiles get different codes, so copying from the wrong cell shows up: (4, 3)
    // holds 68, (5, 3) holds 75 and (4, 4) holds 81. Codes stay within 1 to 250, which keeps the
    // picture index, one less than the code, from going negative.
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x)
            set_tile(x, y, static_cast<std::uint8_t>(1 + (x * 7 + y * 13) % 250));
    }
    for (const EraseCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.prev_x << "," << c.prev_y);
        fill_draw_page(SENTINEL);
        vosk::player->prev_x = static_cast<std::int16_t>(c.prev_x);
        vosk::player->prev_y = static_cast<std::int16_t>(c.prev_y);
        vosk::player->x = 200;  // the current box does not matter
        vosk::player->y = 100;
        vosk::erase_actors();
        for (int ty = 0; ty < 13; ++ty) {
            for (int tx = 2; tx < 23; ++tx) {
                // The page begins at the camera, so column 2 of the map is drawn at pixel 0.
                const int px = (tx - 2) * 16;
                const int py = ty * 16;
                if (c.tiles.count({tx, ty}) != 0) {
                    EXPECT_TRUE(page_shows_cached_tile(px, py, tile_at(tx, ty) - 1))
                        << tx << "," << ty;
                } else {
                    EXPECT_TRUE(page_square_is(px, py, SENTINEL)) << tx << "," << ty;
                }
            }
        }
    }
}

TEST_F(WorldBehaviour, DrawPutsEveryFrameAtItsPagePlaceWithThePlayerOnTop) {
    const int player_frame = 39;
    const int wanderer_frame = 54;
    // A fully transparent player picture would leave nothing to show that the player is drawn
    // above the wanderer, so the test is skipped instead of passing emptily.
    bool has_art = false;
    for (int i = 0; i < 256; ++i) {
        has_art |= vosk::tile_sheet[player_frame * 256 + i] != vosk::TRANSPARENT;
    }
    if (!has_art) GTEST_SKIP() << "the tile sheet has no actor pictures yet";

    set_camera(1, 2);
    fill_draw_page(SENTINEL);
    vosk::player->frame = player_frame;
    add_wanderer(3, 100, 90).frame = wanderer_frame;       // under the player
    // Relative to the camera its top is at 193, so its last row would be 208, one past the final
    // page row of 207. The whole picture must be left out, not clipped.
    add_wanderer(5, 16, 32 + 193).frame = wanderer_frame;  // one row too low: not drawn
    vosk::player->x = 100;
    vosk::player->y = 90;
    vosk::draw_actors();
    for (int py = 0; py < 208; ++py) {
        for (int px = 0; px < 336; ++px) {
            const int c = px - (100 - 16);
            const int r = py - (90 - 32);
            std::uint8_t expected = SENTINEL;
            if (c >= 0 && c < 16 && r >= 0 && r < 16) {
                const std::uint8_t top = sheet_pixel(player_frame, c, r);
                const std::uint8_t under = sheet_pixel(wanderer_frame, c, r);
                // The layers are applied from the bottom up: the player's pixel replaces the
                // wanderer's, and where both are transparent the sentinel must still show.
                if (under != vosk::TRANSPARENT) expected = under;
                if (top != vosk::TRANSPARENT) expected = top;
            }
            // Stops at the first wrong pixel; a misplaced picture could otherwise report a great
            // many of the 69,888 compared.
            ASSERT_EQ(page_pixel(px, py), expected) << px << "," << py;
        }
    }
}

// In ghost mode the player may walk off the right and bottom of the map; a cell past the last
// column must not alias the first cell of the next row, and nothing past the last row is read.
TEST_F(WorldBehaviour, GhostOutsideTheMapTouchesNoCellOutsideIt) {
    vosk::ghost_mode = 1;
    struct OutsideCase {
        const char* what;
        int x, y, vx, vy;
        std::pair<int, int> taken;  // the one item that lies under the box inside the map
    };
    const std::vector<OutsideCase> cases = {
        {"straddling the right edge", 1010, 144, 2, 0, {63, 9}},
        {"straddling the bottom edge", 144, 1010, 0, 2, {9, 63}},
        {"straddling the corner", 1010, 1010, 2, 2, {63, 63}},
    };
    for (const OutsideCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the map is rebuilt here. Calling only_player_at as well would switch ghost mode off
        // again.
        world_test::open_map();
        set_tile(c.taken.first, c.taken.second, vosk::TILE_ITEM);
        // Where a row-major index of column 64 would land.
        set_tile(0, 10, vosk::TILE_ITEM);
        vosk::items_collected = 0;
        step_player_to(c.x, c.y, c.vx, c.vy);
        EXPECT_EQ(vosk::items_collected, 1);
        EXPECT_EQ(tile_at(c.taken.first, c.taken.second), vosk::TILE_FLOOR);
        EXPECT_EQ(tile_at(0, 10), vosk::TILE_ITEM);
    }

    // Far outside: the marker key finds no tile, the map stays as it is, the sound still plays.
    world_test::open_map();
    // This is a copy, so later writes to the map can be detected against it.
    const auto before = vosk::level_map;
    for (auto [x, y] : {std::pair{1020, 100}, {100, 1020}, {30000, 30000}, {32767, 32767}}) {
        SCOPED_TRACE(testing::Message() << x << "," << y);
        vosk::sound_seq = nullptr;
        vosk::action_latch = 1;
        // The previous position is set too, because erasing works from it and not from the current
        // one.
        vosk::player->x = vosk::player->prev_x = static_cast<std::int16_t>(x);
        vosk::player->y = vosk::player->prev_y = static_cast<std::int16_t>(y);
        vosk::player->vx = vosk::player->vy = 2;
        vosk::update_actors();
        // At 32767 a step of 2 does not fit in 16 bits and would wrap to a negative coordinate,
        // bringing the player out on the other side of the map.
        EXPECT_GE(vosk::player->x, 0);
        EXPECT_GE(vosk::player->y, 0);
        EXPECT_EQ(vosk::sound_seq, vosk::seq_marker.data());
        EXPECT_EQ(vosk::level_map, before);
        // The window now covers pixels 640 to 975 across and 768 to 975 down, and each position
        // tested lies outside it on at least one axis.
        set_camera(40, 48);
        fill_draw_page(SENTINEL);
        vosk::erase_actors();
        vosk::draw_actors();
        // Sampling at steps of 8 still puts four points in each 16 x 16 square, enough to notice a
        // background tile copied there.
        for (int py = 0; py < 208; py += 8) {
            for (int px = 0; px < 336; px += 8) ASSERT_EQ(page_pixel(px, py), SENTINEL);
        }
    }
}

}  // namespace
