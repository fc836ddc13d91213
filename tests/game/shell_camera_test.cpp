/*
 * Runs camera_step on a simulated machine and checks where the view ends up and what the hidden
 * page holds. Tests set the camera, the keys and the player's distance from an aim point, all of
 * them globals, then read back the window position, the idle counter and actors_enabled. The page
 * tests also give the map and tile cache recognisable contents and compare the page camera_step
 * built with one drawn whole. The camera has to be set before the player is placed, because the
 * placement is worked out from the window.
 */
#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

#include "devices/keyboard.h"
#include "platform/pc.h"
#include "shell/camera.h"
#include "shell/game_state.h"
#include "video/display.h"
#include "video/hardware.h"
#include "video/tiles.h"
#include "world/actors.h"
#include "world/map.h"

namespace {

constexpr int AIM_X = 160;
constexpr int AIM_Y = 96;

class ShellCamera : public ::testing::Test {
  protected:
    // The machine is bound first because the vosk calls after it work on that machine. Mode 0x13
    // comes before unchain_vga, since setting the mode would turn chained addressing back on.
    void SetUp() override {
        vosk::hw::bind_machine(pc);
        pc.bios_set_video_mode(0x13);
        vosk::unchain_vga();
        vosk::init_video_layout();
        vosk::upload_tile_cache();
        vosk::player = &vosk::actors[0];
        set_camera(10, 8, 10, 8);
    }

    static void set_camera(int tile_x, int fine_x, int tile_y, int fine_y) {
        vosk::camera_tile_x = static_cast<std::int16_t>(tile_x);
        vosk::camera_tile_y = static_cast<std::int16_t>(tile_y);
        vosk::fine_scroll_x = vosk::follow_prev_fine_x = static_cast<std::int16_t>(fine_x);
        vosk::fine_scroll_y = vosk::follow_prev_fine_y = static_cast<std::int16_t>(fine_y);
    }
    // The map pixel at the window's top-left corner.
    static int window_x() { return vosk::camera_tile_x * 16 + vosk::fine_scroll_x; }
    static int window_y() { return vosk::camera_tile_y * 16 + vosk::fine_scroll_y; }
    // Puts the player (dx, dy) pixels from the camera's aim point.
    static void place_player_from_aim(int dx, int dy) {
        vosk::player->x = static_cast<std::int16_t>(window_x() + AIM_X + dx);
        vosk::player->y = static_cast<std::int16_t>(window_y() + AIM_Y + dy);
    }

    platform::Pc pc;
};

struct FollowCase {
    int gap;  // player minus aim
    bool speed;
    int window_step;
    bool settles;
};

// A gap of 8 or more steps 8 and leaves the axis unsettled. Below 8 the pass settles it, stepping
// 4 when the speed key is down and the gap is at least 4, otherwise 2, and nothing at 0: +6 with
// speed gives 4, +7 without gives 2.
TEST_F(ShellCamera, FollowStepsEightFourOrTwoAndSettlesBelowEight) {
    const std::vector<FollowCase> cases = {
        {+10, false, +8, false}, {+8, true, +8, false}, {+7, false, +2, true},
        {+6, true, +4, true},    {+4, true, +4, true},  {+3, true, +2, true},
        {+2, true, +2, true},    {0, true, 0, true},    {-10, true, -8, false},
        {-6, false, -2, true},   {-6, true, -4, true},  {-2, false, -2, true},
    };
    for (const auto& c : cases) {
        for (bool vertical : {false, true}) {
            SCOPED_TRACE(testing::Message() << "gap " << c.gap << " speed " << c.speed
                                            << (vertical ? " vertical" : " horizontal"));
            set_camera(10, 8, 10, 8);
            vosk::camera_idle_frames = 20;
            vosk::actors_enabled = 0;
            vosk::speed_key = c.speed;
            place_player_from_aim(vertical ? 0 : c.gap, vertical ? c.gap : 0);
            const int before = vertical ? window_y() : window_x();
            vosk::camera_step();
            EXPECT_EQ((vertical ? window_y() : window_x()) - before, c.window_step);
            EXPECT_EQ(vosk::actors_enabled, c.settles ? 1 : 0);
            EXPECT_EQ(vosk::camera_idle_frames, 20);
        }
    }
}

TEST_F(ShellCamera, SettlingEnablesActorsOnlyWithNoSequenceAndNeverDisables) {
    struct Case {
        int level_clear, caught, enabled_before, gap, enabled_after;
    };
    // The first row settles with neither sequence active and turns the actors on; the next three
    // settle with a sequence active and leave them off. The last has a gap of 40, so it does not
    // settle, and the flag must stay 1.
    for (const Case& c : std::vector<Case>{{0, 0, 0, 0, 1},
                                           {1, 0, 0, 0, 0},
                                           {3, 0, 0, 0, 0},
                                           {0, 2, 0, 0, 0},
                                           {0, 0, 1, 40, 1}}) {
        SCOPED_TRACE(testing::Message() << c.level_clear << " " << c.caught << " " << c.gap);
        set_camera(10, 8, 10, 8);
        vosk::camera_idle_frames = 20;
        vosk::level_clear_state = static_cast<std::uint8_t>(c.level_clear);
        vosk::caught_state = static_cast<std::uint8_t>(c.caught);
        vosk::actors_enabled = static_cast<std::uint8_t>(c.enabled_before);
        place_player_from_aim(c.gap, 0);
        vosk::camera_step();
        EXPECT_EQ(vosk::actors_enabled, c.enabled_after);
    }
}

// A map whose neighbouring cells all differ, and a tile cache filled with noise, so that any
// tile drawn in the wrong place or left out changes the page.
class ShellCameraPage : public ShellCamera {
  protected:
    void SetUp() override {
        ShellCamera::SetUp();
        for (int i = 0; i < vosk::MAP_SIZE * vosk::MAP_SIZE; ++i) {
            // Values run from 1 to 255, never 0. Within a row of 64 a step right changes the value
            // by 37 modulo 255, and a step of 64 cells by 64 * 37 + 11, which is 84 modulo 255, so
            // neither neighbour can be equal.
            vosk::level_map[i] = static_cast<std::uint8_t>(1 + (i * 37 + (i / 64) * 11) % 255);
        }
        std::mt19937 noise(7);
        for (int plane = 0; plane < 4; ++plane) {
            pc.outw(0x3C4, static_cast<std::uint16_t>(0x02 | (0x100 << plane)));  // Map Mask
            for (int offset = vosk::tile_cache_base; offset < 0x10000; ++offset) {
                pc.vram_write(static_cast<std::uint16_t>(offset), noise() & 0xFF);
            }
        }
        // All four planes are enabled again; left as it was, the mask would let later writes reach
        // plane 3 only.
        pc.outw(0x3C4, 0x0F02);
    }

    std::vector<std::uint8_t> draw_page_bytes() {
        std::vector<std::uint8_t> bytes;
        for (int plane = 0; plane < 4; ++plane) {
            for (int i = 0; i < vosk::PAGE_BYTES; ++i) {
                bytes.push_back(pc.vga().plane_byte(plane, vosk::draw_page + i));
            }
        }
        return bytes;
    }

    // Every tile of the page at the current camera tile, copied from the tile cache.
    static void draw_whole_page() {
        for (int row = 0; row < 13; ++row) {
            vosk::draw_tile_row(static_cast<std::int16_t>(vosk::camera_tile_y + row), 0,
                                static_cast<std::int16_t>(row * 16));
        }
    }

    // The swap puts the current picture on the shown page and leaves older contents on the hidden
    // one, so camera_step has to supply a complete page there.
    void show_fresh_page() {
        draw_whole_page();
        std::swap(vosk::show_page, vosk::draw_page);
    }

    // After camera_step the hidden page must be exactly the page at the new camera tile.
    void expect_draw_page_is_fresh_page() {
        // The bytes are copied out first because draw_whole_page then draws over the same page, at
        // the camera tile camera_step has already updated.
        const auto scrolled = draw_page_bytes();
        draw_whole_page();
        EXPECT_TRUE(scrolled == draw_page_bytes());
    }
};

TEST_F(ShellCameraPage, EachOfTheNineDirectionsRebuildsThePageForTheNewTile) {
    for (int dy : {-1, 0, 1}) {
        for (int dx : {-1, 0, 1}) {
            SCOPED_TRACE(testing::Message() << "dx " << dx << " dy " << dy);
            // Pans of 4 from the edge of the tile: 12 + 4 wraps east/south, 0 - 4 west/north.
            set_camera(10, dx > 0 ? 12 : dx < 0 ? 0 : 8, 10, dy > 0 ? 12 : dy < 0 ? 0 : 8);
            show_fresh_page();
            vosk::camera_idle_frames = 0;  // no follow
            vosk::speed_key = 0;
            // All four flags are written each round, since camera_step does not clear them. In the
            // round with dx and dy both 0 no key is down, and the hidden page must still come out
            // whole.
            vosk::pan_right = dx > 0;
            vosk::pan_left = dx < 0;
            vosk::pan_down = dy > 0;
            vosk::pan_up = dy < 0;
            vosk::camera_step();
            EXPECT_EQ(vosk::camera_tile_x, 10 + dx);
            EXPECT_EQ(vosk::camera_tile_y, 10 + dy);
            expect_draw_page_is_fresh_page();
        }
    }
}

// The follow adds 8 and the fast pan another 8: 14 + 16 is 30, one tile of 16 and 14 left over, so
// a single wrap is enough.
TEST_F(ShellCameraPage, FollowAndFastPanTogetherWrapOnceEast) {
    set_camera(10, 14, 10, 8);
    show_fresh_page();
    vosk::camera_idle_frames = 20;
    place_player_from_aim(40, 0);
    vosk::speed_key = 1;
    vosk::pan_right = 1;
    vosk::camera_step();
    EXPECT_EQ(vosk::camera_tile_x, 11);
    EXPECT_EQ(vosk::fine_scroll_x, 14);
    EXPECT_EQ(vosk::camera_tile_y, 10);
    EXPECT_EQ(vosk::fine_scroll_y, 8);
    expect_draw_page_is_fresh_page();
}

// Held at a limit, the follow tries its long step every pass and the limit takes it back; the
// axis counts as settled from the second such pass on.
TEST_F(ShellCameraPage, LimitsHoldTheWindowAndSettleOnTheSecondPass) {
    struct Case {
        const char* what;
        int tile_x, fine_x, tile_y, fine_y;
        int player_x, player_y;  // -1: at the aim on that axis
    };
    // The right and bottom limits rest at fine 16 instead of moving on to the next tile's 0: 40 *
    // 16 + 16 puts the window at 656, its aim at 816, and a player at 1000 keeps pulling past the
    // limit.
    for (const Case& c : std::vector<Case>{{"left", 0, 0, 10, 8, 48, -1},
                                           {"right", 40, 16, 10, 8, 1000, -1},
                                           {"top", 10, 8, 0, 0, -1, 48},
                                           {"bottom", 10, 8, 48, 16, -1, 1000}}) {
        SCOPED_TRACE(c.what);
        set_camera(c.tile_x, c.fine_x, c.tile_y, c.fine_y);
        vosk::follow_prev_fine_x = vosk::follow_prev_fine_y = 0;
        show_fresh_page();
        vosk::camera_idle_frames = 20;
        vosk::actors_enabled = 0;
        place_player_from_aim(0, 0);
        if (c.player_x >= 0) vosk::player->x = static_cast<std::int16_t>(c.player_x);
        if (c.player_y >= 0) vosk::player->y = static_cast<std::int16_t>(c.player_y);
        for (int pass = 1; pass <= 2; ++pass) {
            vosk::camera_step();
            EXPECT_EQ(vosk::camera_tile_x, c.tile_x);
            EXPECT_EQ(vosk::fine_scroll_x, c.fine_x);
            EXPECT_EQ(vosk::camera_tile_y, c.tile_y);
            EXPECT_EQ(vosk::fine_scroll_y, c.fine_y);
            EXPECT_EQ(vosk::actors_enabled, pass == 2 ? 1 : 0) << "pass " << pass;
        }
        expect_draw_page_is_fresh_page();
    }
}

// The fast pan moves the aim 8 pixels past the player and resets the count. Passes 1 to 20 bring
// it back to 20 without moving; the follow runs on the pass after, and the gap of -8 takes the
// window back in one step.
TEST_F(ShellCamera, APanStopsTheFollowForTwentyPasses) {
    vosk::camera_idle_frames = 20;
    place_player_from_aim(0, 0);
    vosk::speed_key = 1;
    vosk::pan_right = 1;
    const int start = window_x();
    vosk::camera_step();
    EXPECT_EQ(window_x(), start + 8);
    EXPECT_EQ(vosk::camera_idle_frames, 0);
    vosk::pan_right = 0;
    for (int pass = 1; pass <= 20; ++pass) {
        vosk::camera_step();
        EXPECT_EQ(window_x(), start + 8) << "pass " << pass;
        EXPECT_EQ(vosk::camera_idle_frames, pass);
    }
    vosk::camera_step();
    EXPECT_EQ(window_x(), start);
}

TEST_F(ShellCamera, OppositePanKeysCancelButStillStopTheFollow) {
    vosk::camera_idle_frames = 20;
    place_player_from_aim(-40, 40);
    vosk::pan_left = vosk::pan_right = vosk::pan_up = vosk::pan_down = 1;
    const int x = window_x();
    const int y = window_y();
    vosk::camera_step();  // the follow still runs once, before the keys are seen
    // The first call moved the window by -8 and +8 and then set the idle count to 0; with the keys
    // still down it stays there, so these passes do not move.
    for (int pass = 0; pass < 3; ++pass) {
        const int held_x = window_x();
        const int held_y = window_y();
        vosk::camera_step();
        EXPECT_EQ(window_x(), held_x);
        EXPECT_EQ(window_y(), held_y);
        EXPECT_EQ(vosk::camera_idle_frames, 0);
    }
    EXPECT_EQ(window_x(), x - 8);
    EXPECT_EQ(window_y(), y + 8);
}

}  // namespace
