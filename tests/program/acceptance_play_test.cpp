// The game played through the real program as a player would: key scripts in, standard output,
// traces, shots and sound out. The scripts are planned on the maze that --time 1000 gives (and a
// few other times, named where used); each test first checks that the plan still fits the maze.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "acceptance_support.h"
#include "data/tile_sheet.h"

namespace acceptance {
namespace {

// Title screen and first level screen dismissed with Space; play starts at retrace 304 and the
// camera has glided onto the player, so the actors move, from retrace 413 on.
const char kOpening[] =
    "150 down Space\n153 up Space\n"
    "300 down Space\n303 up Space\n";

std::string quit_at(int retrace) {
    return std::to_string(retrace) + " down Esc\n" + std::to_string(retrace + 3) + " up Esc\n";
}

// The level of --time 1000 that the scripts below are planned on.
void expect_first_maze_of_time_1000(const TraceRecord& level) {
    ASSERT_EQ(level["player_start_x"], 240);
    ASSERT_EQ(level["player_start_y"], 336);
    ASSERT_EQ(level["exit_tile_x"], 51);
    ASSERT_EQ(level["exit_tile_y"], 33);
}

std::vector<const TraceRecord*> passes_of(const GameRun& run) {
    std::vector<const TraceRecord*> passes;
    for (const TraceRecord& r : run.trace) {
        if (r.is_pass()) passes.push_back(&r);
    }
    return passes;
}

bool is_black(const Rgb& c) {
    return c == Rgb{0, 0, 0};
}

// Which glyph tiles a level screen shows: "LEVEL" at (128, 64), the number at (147, 80).
struct Glyph {
    int tile, x, y;
};

std::vector<Glyph> level_screen_glyphs(const std::string& number) {
    std::vector<Glyph> glyphs;
    const std::string caption = "LEVEL";
    for (std::size_t i = 0; i < caption.size(); ++i) {
        glyphs.push_back({224 + (caption[i] - 'A'), 128 + 12 * static_cast<int>(i), 64});
    }
    for (std::size_t i = 0; i < number.size(); ++i) {
        glyphs.push_back({208 + (number[i] - '0'), 147 + 12 * static_cast<int>(i), 80});
    }
    return glyphs;
}

// The glyphs show in their colours and every other pixel of the playfield window is black.
void expect_level_screen(const host::RgbImage& screen, const std::string& number) {
    std::vector<bool> glyph_pixel(320 * kPlayfieldRows, false);
    for (const Glyph& g : level_screen_glyphs(number)) {
        EXPECT_TRUE(match_sprite(screen, g.tile, g.x, g.y).all())
            << "glyph tile " << g.tile << " at " << g.x << ", " << g.y;
        for (int row = 0; row < 16; ++row) {
            for (int col = 0; col < 16; ++col) {
                if (vosk::tile_sheet[g.tile * vosk::TILE_BYTES + row * 16 + col] !=
                    vosk::TRANSPARENT)
                    glyph_pixel[(g.y + row) * 320 + g.x + col] = true;
            }
        }
    }
    int stray = 0;
    for (int y = 0; y < kPlayfieldRows; ++y) {
        for (int x = 0; x < 320; ++x) {
            if (!glyph_pixel[y * 320 + x] && !is_black(pixel_at(screen, x, y))) ++stray;
        }
    }
    EXPECT_EQ(stray, 0) << "pixels that are neither glyph nor black background";
}

TEST(AcceptanceQuit, EscOnTheTitleOrTheFirstLevelScreenEndsBeforeAnyPass) {
    const std::string expected_output =
        "Hello world!\n"
        "Last FPS: 0\n"
        "\n"
        "Mr. Vosk\n"
        "Mini-Corvala 52 entry, June 2014\n"
        "A game by the Mr. Vosk team\n"
        "\n"
        "Thanks for playing!\n"
        "\n";
    const struct {
        const char* tag;
        const char* keys;
    } cases[] = {
        // Esc ends the title screen; its release clears `running`, but the level screen still
        // comes and waits for a key of its own.
        {"quit_on_title", "150 down Esc\n153 up Esc\n300 down Space\n303 up Space\n"},
        {"quit_on_level_screen", "150 down Space\n153 up Space\n300 down Esc\n303 up Esc\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        // A shot just before the level screen's key: the program must still be running then.
        const GameRun run = play({.tag = c.tag, .keys = c.keys, .shots = {299}});
        ASSERT_EQ(run.result.exit_code, 0) << run.result.err;
        EXPECT_EQ(run.result.err, "");
        EXPECT_EQ(run.result.out, expected_output);
        EXPECT_EQ(level_records(run.trace).size(), 1u);
        EXPECT_TRUE(passes_of(run).empty()) << "the frame loop ran a pass";

        // What waits at retrace 299 is the first level screen.
        expect_level_screen(run.shots.at(299), "01");
    }
}

// Whether a tile under the box at map pixel (x, y) holds `code`.
bool box_touches_code(const TraceRecord& level, int x, int y, std::uint8_t code) {
    for (const int cx : {x, x + 15}) {
        for (const int cy : {y, y + 15}) {
            if (level.map_code(cx >> 4, cy >> 4) == code) return true;
        }
    }
    return false;
}

TEST(AcceptanceExit, GhostModeWalksThroughWallsOntoTheExitAndTheNextLevelFollows) {
    // Exit tile (51, 33): the player's centre must be within map pixels 820..827 across and
    // 532..539 down, so its x within 812..819 and y within 524..531. From the start (240, 336),
    // with Left Shift (4 pixels an update, one update every second pass): east to x = 816, then
    // south until the exit takes the player at y = 524.
    const std::string keys = std::string(kOpening) +
                             "420 down N\n422 up N\n"
                             "430 down LShift\n430 down D\n718 up D\n"
                             "720 down S\n830 up S\n830 up LShift\n"
                             // The LEVEL 02 screen is up from retrace 871.
                             "900 down Space\n903 up Space\n" +
                             quit_at(950);
    const GameRun run = play({.tag = "ghost_to_exit", .keys = keys, .shots = {250, 890}});
    ASSERT_EQ(run.result.exit_code, 0) << run.result.err;
    const auto levels = level_records(run.trace);
    ASSERT_EQ(levels.size(), 2u);
    ASSERT_NO_FATAL_FAILURE(expect_first_maze_of_time_1000(*levels[0]));
    const TraceRecord& maze = *levels[0];

    // The walk: in ghost mode, through walls, until the centre enters the exit's window.
    const TraceRecord* cleared = nullptr;
    bool crossed_a_wall = false;
    for (const TraceRecord* pass : passes_of(run)) {
        if ((*pass)["level_number"] != 0) break;
        const TraceActor& p = pass->player();
        if (box_touches_code(maze, p.x, p.y, 0x62)) crossed_a_wall = true;
        if ((*pass)["level_clear_state"] == 1) {
            cleared = pass;
            break;
        }
    }
    EXPECT_TRUE(crossed_a_wall);
    ASSERT_NE(cleared, nullptr) << "the level was never cleared";
    EXPECT_EQ((*cleared)["ghost_mode"], 1);
    const TraceActor& p = cleared->player();
    EXPECT_GE(p.x + 8, 51 * 16 + 4);
    EXPECT_LE(p.x + 8, 51 * 16 + 11);
    EXPECT_GE(p.y + 8, 33 * 16 + 4);
    EXPECT_LE(p.y + 8, 33 * 16 + 11);

    // The clear runs 1, 2 (jingle), 3 (fade), then the advance to level 1.
    std::vector<std::int64_t> states;
    for (const TraceRecord* pass : passes_of(run)) {
        if ((*pass)["retrace"] < (*cleared)["retrace"]) continue;
        if (states.empty() || states.back() != (*pass)["level_clear_state"])
            states.push_back((*pass)["level_clear_state"]);
        if ((*pass)["level_number"] == 1) break;
    }
    EXPECT_EQ(states, (std::vector<std::int64_t>{1, 2, 3, 0}));

    // The next maze is level 1: border and every wall in code 99.
    const TraceRecord& next = *levels[1];
    EXPECT_EQ(next["level_number"], 1);
    for (int i = 0; i < 64; ++i) {
        for (const auto& [x, y] : {std::pair{i, 0}, {i, 63}, {0, i}, {63, i}}) {
            ASSERT_EQ(next.map_code(x, y), 0x63) << "border tile " << x << ", " << y;
        }
    }
    EXPECT_EQ(std::count(next.map.begin(), next.map.end(), 0x62), 0) << "walls of level 0 left";
    EXPECT_GT(std::count(next.map.begin(), next.map.end(), 0x63), 4 * 63) << "no inner walls";
    const TraceRecord* first_pass_of_level_1 = nullptr;
    for (const TraceRecord* pass : passes_of(run)) {
        if ((*pass)["level_number"] == 1) {
            first_pass_of_level_1 = pass;
            break;
        }
    }
    ASSERT_NE(first_pass_of_level_1, nullptr);
    EXPECT_EQ((*first_pass_of_level_1)["items_collected"], 0);
    EXPECT_EQ((*first_pass_of_level_1)["actors_enabled"], 1);

    // The level screens: LEVEL 01 before the first maze, LEVEL 02 after the clear.
    expect_level_screen(run.shots.at(250), "01");
    expect_level_screen(run.shots.at(890), "02");
    EXPECT_NE(run.shots.at(250).rgb, run.shots.at(890).rgb);
}

// Sound analysis of the 48 kHz WAV: one frame of the game is one display refresh.
constexpr double kSamplesPerFrame = 48000.0 / 70.086;

struct Stretch {
    std::size_t begin, end;  // samples [begin, end)
    double frames() const { return (end - begin) / kSamplesPerFrame; }
};

// Where the speaker sounds: samples at half the loudest level or more, bridging the dips of one
// or two samples where the wave changes sign. The speaker fades in and out over a few samples;
// half level is passed as long after the switch-on as after the switch-off, so the lengths hold.
std::vector<Stretch> sounding_stretches(const std::vector<std::int16_t>& s) {
    constexpr std::size_t kLongestDip = 8;
    int peak = 0;
    for (std::int16_t v : s) peak = std::max(peak, std::abs(int(v)));
    const auto loud = [&](std::size_t i) { return 2 * std::abs(int(s[i])) >= peak; };
    std::vector<Stretch> stretches;
    for (std::size_t i = 0; peak > 0 && i < s.size(); ++i) {
        if (!loud(i)) continue;
        std::size_t end = i + 1, quiet = 0;
        for (std::size_t j = i + 1; j < s.size() && quiet <= kLongestDip; ++j) {
            if (loud(j)) {
                end = j + 1;
                quiet = 0;
            } else {
                ++quiet;
            }
        }
        stretches.push_back({i, end});
        i = end;
    }
    return stretches;
}

// Frequency from the sign changes in [from, to), each placed between its two samples.
double tone_frequency(const std::vector<std::int16_t>& s, std::size_t from, std::size_t to) {
    std::vector<double> crossings;
    for (std::size_t i = from; i + 1 < to; ++i) {
        if ((s[i] < 0) != (s[i + 1] < 0))
            crossings.push_back(i + double(s[i]) / (double(s[i]) - s[i + 1]));
    }
    if (crossings.size() < 3) return 0.0;
    const double half_periods = crossings.size() - 1;
    return half_periods / 2.0 / (crossings.back() - crossings.front()) * 48000.0;
}

TEST(AcceptanceSound, KeyThreePlaysTheLevelClearJingleAndNothingElse) {
    const GameRun run =
        play({.tag = "jingle",
              .keys = std::string(kOpening) + "500 down 3\n502 up 3\n" + quit_at(700),
              .shots = {},
              .sound = true});
    ASSERT_EQ(run.result.exit_code, 0) << run.result.err;
    for (const TraceRecord* pass : passes_of(run)) {
        ASSERT_EQ((*pass)["level_clear_state"], 0) << "at retrace " << (*pass)["retrace"];
    }

    // Three double beeps, 400 Hz for 2 frames then 200 Hz for 2 frames, 14 frames apart.
    constexpr double kEdgeTolerance = 2.0 / kSamplesPerFrame;  // two samples
    const std::vector<Stretch> beeps = sounding_stretches(run.sound);
    ASSERT_EQ(beeps.size(), 3u);
    for (std::size_t i = 0; i < beeps.size(); ++i) {
        SCOPED_TRACE("beep " + std::to_string(i + 1));
        const Stretch& b = beeps[i];
        EXPECT_NEAR(b.frames(), 4.0, kEdgeTolerance);
        const auto middle = b.begin + static_cast<std::size_t>(2 * kSamplesPerFrame);
        EXPECT_NEAR(tone_frequency(run.sound, b.begin, middle), 400.0, 4.0);
        EXPECT_NEAR(tone_frequency(run.sound, middle, b.end), 200.0, 2.0);
        if (i > 0) {
            EXPECT_NEAR((b.begin - beeps[i - 1].end) / kSamplesPerFrame, 14.0, kEdgeTolerance);
        }
    }
}

// Status bar slot i (0..9): an 8 x 8 square at screen (2 + 10 i, 190).
bool slot_shows_icon(const host::RgbImage& screen, int slot) {
    return match_sprite(screen, 176, 2 + 10 * slot, 190, kScreenRows).all();
}
bool slot_is_black(const host::RgbImage& screen, int slot) {
    return match_sprite(screen, 177, 2 + 10 * slot, 190, kScreenRows).all();
}

TEST(AcceptanceShots, TakingAnItemRemovesTheRightmostIcon) {
    // An item lies at tile (25, 21) on the start row; walking east with Left Shift the player's
    // right edge reaches it at x = 388, around retrace 504.
    const GameRun run =
        play({.tag = "item_icon",
              .keys = std::string(kOpening) +
                      "430 down LShift\n430 down D\n520 up D\n520 up LShift\n" + quit_at(560),
              .shots = {420, 540}});
    ASSERT_EQ(run.result.exit_code, 0) << run.result.err;
    ASSERT_NO_FATAL_FAILURE(expect_first_maze_of_time_1000(*level_records(run.trace).at(0)));
    ASSERT_EQ(level_records(run.trace)[0]->map_code(25, 21), 162);
    EXPECT_EQ((*pass_at(run.trace, 420))["items_collected"], 0);
    EXPECT_EQ((*pass_at(run.trace, 540))["items_collected"], 1);

    const host::RgbImage& before = run.shots.at(420);
    const host::RgbImage& after = run.shots.at(540);
    for (int slot = 0; slot < 10; ++slot) {
        SCOPED_TRACE("slot " + std::to_string(slot));
        EXPECT_TRUE(slot_shows_icon(before, slot));
        EXPECT_EQ(slot_shows_icon(after, slot), slot < 9);
    }
    EXPECT_TRUE(slot_is_black(after, 9));
    EXPECT_FALSE(slot_is_black(before, 9));
}

TEST(AcceptanceShots, AMarkerBlinksBetweenTwoRedsEightFramesApart) {
    // Space on the start tile (15, 21), plain floor; then three tiles east so the player is
    // clear of the marker, and time for the camera to settle.
    const std::string keys = std::string(kOpening) +
                             "430 down Space\n432 up Space\n"
                             "440 down D\n490 up D\n" +
                             quit_at(600);
    const GameRun run = play({.tag = "marker_blink", .keys = keys, .shots = {560, 568}});
    ASSERT_EQ(run.result.exit_code, 0) << run.result.err;
    const TraceRecord& maze = *level_records(run.trace).at(0);
    ASSERT_NO_FATAL_FAILURE(expect_first_maze_of_time_1000(maze));
    ASSERT_EQ(maze.map_code(15, 21), 122);
    bool marker_sound = false;
    for (const TraceRecord* pass : passes_of(run)) {
        marker_sound |= pass->sound_name == "seq_marker";
    }
    EXPECT_TRUE(marker_sound);

    std::vector<int> blink_reds;
    for (const int retrace : {560, 568}) {
        SCOPED_TRACE("shot " + std::to_string(retrace));
        const TraceRecord& shown = *shown_pass(run.trace, retrace);
        ASSERT_GE(shown.player().x, 16 * 16) << "the player still covers the marker";
        const ScreenPoint at = screen_position(shown, 15 * 16, 21 * 16);
        const host::RgbImage& screen = run.shots.at(retrace);
        std::vector<Rgb> reds;
        int others = 0, others_matching = 0;
        for (int row = 0; row < 16; ++row) {
            for (int col = 0; col < 16; ++col) {
                const int index = vosk::tile_sheet[162 * vosk::TILE_BYTES + row * 16 + col];
                const Rgb shown_colour = pixel_at(screen, at.x + col, at.y + row);
                if (index == 112) {
                    reds.push_back(shown_colour);
                } else {
                    ++others;
                    others_matching += shown_colour == default_colour(index);
                }
            }
        }
        ASSERT_FALSE(reds.empty());
        EXPECT_EQ(std::count(reds.begin(), reds.end(), reds[0]), std::ssize(reds));
        EXPECT_EQ(others_matching, others);
        EXPECT_EQ(reds[0][1], 0);
        EXPECT_EQ(reds[0][2], 0);
        blink_reds.push_back(reds[0][0]);
    }
    // 6-bit red 48 and 63 on the screen's 8-bit scale.
    std::sort(blink_reds.begin(), blink_reds.end());
    EXPECT_EQ(blink_reds, (std::vector<int>{0xC3, 0xFF}));
}

TEST(AcceptanceShots, ThePlayerIsDrawnOverTheWanderers) {
    // --time 1052: the player starts at (816, 432) with wanderer 12 right beside it at
    // (800, 432). In ghost mode (N ends the level screen) the player walks west into it; the
    // wanderer, blocked by the player, stays put while the player passes over it.
    const std::string keys =
        "150 down Space\n153 up Space\n"
        "300 down N\n303 up N\n"
        "310 down A\n400 up A\n" +
        quit_at(450);
    const GameRun run =
        play({.tag = "player_on_top", .keys = keys, .time = 1052, .shots = {356, 364}});
    ASSERT_EQ(run.result.exit_code, 0) << run.result.err;
    for (const int retrace : {356, 364}) {
        SCOPED_TRACE("shot " + std::to_string(retrace));
        const TraceRecord& shown = *shown_pass(run.trace, retrace);
        ASSERT_EQ(shown["ghost_mode"], 1);
        ASSERT_EQ(shown["caught_state"], 0);
        const TraceActor& player = shown.player();

        // What the sprites leave on the player's box when drawn from slot 15 down to 0, and
        // where a wanderer's pixel lies under a differently coloured pixel of the player.
        std::vector<int> expected(16 * 16, -1);  // palette index, -1 where no sprite is
        int contested = 0;
        for (int slot = 15; slot >= 0; --slot) {
            const TraceActor& a = shown.actors[slot];
            if (std::abs(a.x - player.x) > 15 || std::abs(a.y - player.y) > 15) continue;
            for (int row = 0; row < 16; ++row) {
                for (int col = 0; col < 16; ++col) {
                    const int bx = a.x + col - player.x, by = a.y + row - player.y;
                    const int index = vosk::tile_sheet[a.frame * vosk::TILE_BYTES + row * 16 + col];
                    if (bx < 0 || bx > 15 || by < 0 || by > 15 || index == vosk::TRANSPARENT)
                        continue;
                    int& top = expected[by * 16 + bx];
                    if (slot == 0 && top >= 0 && default_colour(top) != default_colour(index))
                        ++contested;
                    top = index;
                }
            }
        }
        ASSERT_GT(contested, 0) << "no wanderer pixel under the player";

        const ScreenPoint at = screen_position(shown, player.x, player.y);
        const host::RgbImage& screen = run.shots.at(retrace);
        int covered = 0, wrong = 0;
        for (int i = 0; i < 256; ++i) {
            if (expected[i] < 0) continue;
            ++covered;
            wrong += pixel_at(screen, at.x + i % 16, at.y + i / 16) != default_colour(expected[i]);
        }
        EXPECT_EQ(wrong, 0) << "of " << covered << " sprite pixels";
        EXPECT_TRUE(match_sprite(screen, player.frame, at.x, at.y).all());
    }
}

}  // namespace
}  // namespace acceptance
