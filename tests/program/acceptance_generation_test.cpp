// A headless run with --time T writes a level record whose map, start, exit and generator state
// follow the generation rules exactly, for any T: the seed is the low 16 bits of the millisecond
// clock at start-up plus the low 16 bits of T, and in a headless run that clock reading is the
// same every time, so seeds of runs with different T differ by exactly the T difference.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <deque>
#include <stdexcept>

#include "acceptance_support.h"
#include "world/actors.h"
#include "world/map.h"
#include "world/maze.h"
#include "world/random.h"

namespace acceptance {
namespace {

constexpr std::uint8_t kWall = 98;  // level 0
constexpr std::uint8_t kFloor = 122;
constexpr std::uint8_t kExit = 81;
constexpr std::uint8_t kItem = 162;

// The shaded floor code for walls to the north, east and north-east.
std::uint8_t shade_code(bool n, bool e, bool ne) {
    if (n && e) return 120;
    if (n) return ne ? 152 : 153;
    if (e) return ne ? 118 : 102;
    return ne ? 150 : kFloor;
}

bool is_solid(std::uint8_t code) {
    return code == 98 || code == 99 || code == 100 || code == 101 || code == 23;
}

// The rules written out once more, apart from the game's code: the C library's example
// generator, the depth-first walk, walls, exit, shading, items and the wanderers' places.
class RuleReplay {
  public:
    explicit RuleReplay(std::uint16_t seed) : state_(seed) {
        walk();
        build_map();
        place_wanderers();
    }

    std::array<std::uint8_t, 4096> map{};
    int start_x = 0, start_y = 0, exit_x = 0, exit_y = 0;
    std::array<std::pair<int, int>, 16> wanderers{};  // by slot, 1..15
    // Whether the walk reached more than one cell at the greatest depth (where the first one
    // reached must be the exit).
    bool deepest_tied = false;
    std::uint32_t rng() const { return state_; }

  private:
    int draw() {
        state_ = state_ * 1103515245u + 12345u;
        return static_cast<int>((state_ >> 16) & 0x7FFF);
    }
    std::uint8_t& at(int x, int y) { return map[y * 64 + x]; }

    void walk() {
        static constexpr int dx[] = {0, 1, 0, -1}, dy[] = {-1, 0, 1, 0};
        const int start_column = draw() % 10;
        const int start_row = draw() % 10;
        std::vector<std::pair<int, int>> stack = {{start_column, start_row}};
        std::size_t deepest = 0;
        while (!stack.empty()) {
            const auto [c, r] = stack.back();
            const std::uint8_t bits = cells_[r * 10 + c];
            int tried = 0, found = -1;
            while (tried != 0xF && found < 0) {
                const int d = draw() % 4;
                if (tried & (1 << d)) continue;
                tried |= 1 << d;
                const int nc = c + dx[d], nr = r + dy[d];
                if ((bits & (1 << d)) || nc < 0 || nc > 9 || nr < 0 || nr > 9 ||
                    cells_[nr * 10 + nc] != 0)
                    continue;
                found = d;
            }
            if (found < 0) {
                stack.pop_back();
                continue;
            }
            const int nc = c + dx[found], nr = r + dy[found];
            cells_[r * 10 + c] |= 1 << found;
            cells_[nr * 10 + nc] |= 1 << ((found + 2) % 4);
            stack.emplace_back(nc, nr);
            if (stack.size() - 1 > deepest) {
                deepest = stack.size() - 1;
                exit_x = nc * 6 + 3;
                exit_y = nr * 6 + 3;
                deepest_tied = false;
            } else if (stack.size() - 1 == deepest) {
                deepest_tied = true;
            }
        }
        start_x = start_column * 96 + 48;
        start_y = start_row * 96 + 48;
    }

    void build_map() {
        map.fill(kFloor);
        for (int i = 0; i < 64; ++i) at(i, 0) = at(i, 63) = at(0, i) = at(63, i) = kWall;
        for (int cy = 0; cy < 10; ++cy) {
            for (int cx = 0; cx < 10; ++cx) {
                for (int i = 0; i <= 6; ++i) {
                    if (!(cells_[cy * 10 + cx] & 4)) at(6 * cx + i, 6 * cy + 6) = kWall;
                    if (!(cells_[cy * 10 + cx] & 2)) at(6 * cx + 6, 6 * cy + i) = kWall;
                }
            }
        }
        at(exit_x, exit_y) = kExit;
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 64; ++x) {
                if (at(x, y) != kFloor) continue;
                at(x, y) = shade_code(at(x, y - 1) == kWall, at(x + 1, y) == kWall,
                                      at(x + 1, y - 1) == kWall);
            }
        }
        for (int placed = 0; placed < 10;) {
            const int c = draw() % 60, r = draw() % 60;
            if (at(c, r) != kFloor) continue;
            at(c, r) = kItem;
            ++placed;
        }
    }

    void place_wanderers() {
        for (int slot = 15; slot >= 1; --slot) {
            int x, y;
            do {
                x = draw() % 64 * 16;
                y = draw() % 64 * 16;
            } while (is_solid(at(x / 16, y / 16)));
            wanderers[slot] = {x, y};
        }
    }

    std::uint32_t state_;
    std::array<std::uint8_t, 100> cells_{};
};

// The level record of a run that leaves on the first level screen.
TraceRecord first_level_record(std::int64_t time) {
    const GameRun run = play({.tag = "seed_" + std::to_string(time),
                              .keys = "20 down Esc\n23 up Esc\n60 down Space\n63 up Space\n",
                              .time = time,
                              .shots = {}});
    if (run.result.exit_code != 0) throw std::runtime_error(run.result.err);
    const auto levels = level_records(run.trace);
    if (levels.size() != 1) throw std::runtime_error("expected one level record");
    return *levels[0];
}

// The game's own generator, in this process, run from `seed` as the start-up does.
bool game_generates(std::uint16_t seed, const TraceRecord& level) {
    vosk::random_seed(seed);
    vosk::generate_level();
    return vosk::player_start_x == level["player_start_x"] &&
           vosk::player_start_y == level["player_start_y"] &&
           vosk::exit_tile_x == level["exit_tile_x"] && vosk::exit_tile_y == level["exit_tile_y"] &&
           std::equal(vosk::level_map.begin(), vosk::level_map.end(), level.map.begin());
}

// Every seed with which the game's generator makes this level, tried in turn; the first two
// draws (the start cell) rule out all but about one seed in a hundred cheaply.
std::vector<std::uint16_t> seeds_of(const TraceRecord& level) {
    std::vector<std::uint16_t> seeds;
    const int start_column = static_cast<int>((level["player_start_x"] - 48) / 96);
    const int start_row = static_cast<int>((level["player_start_y"] - 48) / 96);
    for (int seed = 0; seed < 65536; ++seed) {
        vosk::random_seed(static_cast<std::uint16_t>(seed));
        if (vosk::random_draw() % 10 != start_column || vosk::random_draw() % 10 != start_row)
            continue;
        if (game_generates(static_cast<std::uint16_t>(seed), level))
            seeds.push_back(static_cast<std::uint16_t>(seed));
    }
    return seeds;
}

// What a level-0 map must look like whatever the seed: a perfect maze of 5-wide passages with
// the exit at the greatest depth from the start, shaded floor, ten items on plain floor.
void expect_level_follows_the_rules(const TraceRecord& level) {
    const auto code = [&](int x, int y) { return level.map_code(x, y); };
    const auto wall = [&](int x, int y) { return code(x, y) == kWall; };
    for (int i = 0; i < 64; ++i) {
        ASSERT_TRUE(wall(i, 0) && wall(i, 63) && wall(0, i) && wall(63, i)) << "border at " << i;
    }
    for (int i = 0; i <= 60; ++i) ASSERT_TRUE(wall(i, 60) && wall(60, i)) << "edge at " << i;
    for (int i = 1; i <= 62; ++i) {
        ASSERT_FALSE(wall(i, 61) || wall(i, 62) || wall(61, i) || wall(62, i)) << "margin " << i;
    }

    // Read the maze back from the walls: each inner side of a cell is wall or open over all five
    // tiles; corners are wall; the cells' floors hold no wall.
    std::array<std::vector<int>, 100> neighbours;
    int passages = 0;
    for (int cy = 0; cy < 10; ++cy) {
        for (int cx = 0; cx < 10; ++cx) {
            for (int i = 1; i <= 5; ++i) {
                for (int j = 1; j <= 5; ++j) ASSERT_FALSE(wall(6 * cx + i, 6 * cy + j));
            }
            ASSERT_TRUE(wall(6 * cx, 6 * cy));
            // The east side is tile column 6 cx + 6, the south side tile row 6 cy + 6.
            const struct {
                bool inside, east;
                int neighbour;
            } sides[] = {{cx < 9, true, cy * 10 + cx + 1}, {cy < 9, false, (cy + 1) * 10 + cx}};
            for (const auto& side : sides) {
                if (!side.inside) continue;
                int open = 0;
                for (int i = 1; i <= 5; ++i) {
                    open +=
                        side.east ? !wall(6 * cx + 6, 6 * cy + i) : !wall(6 * cx + i, 6 * cy + 6);
                }
                ASSERT_TRUE(open == 0 || open == 5) << "cell " << cx << ", " << cy;
                if (open == 5) {
                    ++passages;
                    neighbours[cy * 10 + cx].push_back(side.neighbour);
                    neighbours[side.neighbour].push_back(cy * 10 + cx);
                }
            }
        }
    }

    // A tree: 99 passages joining all 100 cells. Depths from the start by breadth-first search.
    EXPECT_EQ(passages, 99);
    const int start_x = static_cast<int>(level["player_start_x"]);
    const int start_y = static_cast<int>(level["player_start_y"]);
    ASSERT_EQ((start_x - 48) % 96, 0);
    ASSERT_EQ((start_y - 48) % 96, 0);
    std::array<int, 100> depth;
    depth.fill(-1);
    std::deque<int> queue = {(start_y - 48) / 96 * 10 + (start_x - 48) / 96};
    depth[queue.front()] = 0;
    while (!queue.empty()) {
        const int cell = queue.front();
        queue.pop_front();
        for (int n : neighbours[cell]) {
            if (depth[n] >= 0) continue;
            depth[n] = depth[cell] + 1;
            queue.push_back(n);
        }
    }
    EXPECT_EQ(std::count(depth.begin(), depth.end(), -1), 0) << "cells not reachable";
    const int exit_x = static_cast<int>(level["exit_tile_x"]);
    const int exit_y = static_cast<int>(level["exit_tile_y"]);
    ASSERT_EQ(exit_x % 6, 3);
    ASSERT_EQ(exit_y % 6, 3);
    EXPECT_EQ(depth[exit_y / 6 * 10 + exit_x / 6], *std::max_element(depth.begin(), depth.end()));
    EXPECT_GE(depth[exit_y / 6 * 10 + exit_x / 6], 10);

    // Shading, the exit and the items, cell by cell.
    int items = 0, exits = 0;
    for (int y = 1; y < 63; ++y) {
        for (int x = 1; x < 63; ++x) {
            if (wall(x, y)) continue;
            const std::uint8_t shade =
                shade_code(wall(x, y - 1), wall(x + 1, y), wall(x + 1, y - 1));
            if (code(x, y) == kExit) {
                ++exits;
                EXPECT_TRUE(x == exit_x && y == exit_y);
            } else if (code(x, y) == kItem) {
                ++items;
                EXPECT_EQ(shade, kFloor) << "item on shaded floor at " << x << ", " << y;
                EXPECT_TRUE(x < 60 && y < 60);
            } else {
                EXPECT_EQ(code(x, y), shade) << "at " << x << ", " << y;
            }
        }
    }
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(items, 10);
}

// Returns whether the walk had a tie at the greatest depth.
bool expect_replay_matches(std::uint16_t seed, const TraceRecord& level) {
    const RuleReplay replay(seed);
    EXPECT_EQ(replay.start_x, level["player_start_x"]);
    EXPECT_EQ(replay.start_y, level["player_start_y"]);
    EXPECT_EQ(replay.exit_x, level["exit_tile_x"]);
    EXPECT_EQ(replay.exit_y, level["exit_tile_y"]);
    EXPECT_TRUE(std::equal(replay.map.begin(), replay.map.end(), level.map.begin()));
    EXPECT_EQ(replay.rng(), static_cast<std::uint32_t>(level["rng"]));
    for (int slot = 1; slot < 16; ++slot) {
        const TraceActor& w = level.actors.at(slot);
        EXPECT_EQ(std::pair(w.x, w.y), replay.wanderers[slot]) << "wanderer " << slot;
        EXPECT_EQ(std::pair(w.prev_x, w.prev_y), replay.wanderers[slot]) << "wanderer " << slot;
    }
    return replay.deepest_tied;
}

TEST(AcceptanceGeneration, EveryTimeGivesTheLevelOfItsSeedAndSeedsFollowTheTime) {
    // 999 is one of the times whose walk reaches two cells at the greatest depth.
    const std::int64_t times[] = {0, 1, 999, 1000, 65535, 1766400000};
    std::vector<TraceRecord> levels;
    for (std::int64_t t : times) levels.push_back(first_level_record(t));

    // The first run's seed, found with the game's own generator.
    const std::vector<std::uint16_t> candidates = seeds_of(levels[0]);
    ASSERT_EQ(candidates.size(), 1u) << "seeds that make the first level";
    const std::uint16_t seed0 = candidates[0];
    int runs_with_tied_depth = 0;

    for (std::size_t i = 0; i < levels.size(); ++i) {
        SCOPED_TRACE("--time " + std::to_string(times[i]));
        const TraceRecord& level = levels[i];
        EXPECT_EQ(level["level_number"], 0);
        expect_level_follows_the_rules(level);

        const auto seed = static_cast<std::uint16_t>(seed0 + (times[i] - times[0]));
        if (!game_generates(seed, level)) {
            const std::vector<std::uint16_t> actual = seeds_of(level);
            ADD_FAILURE() << "seed " << seed << " does not make this level; seeds that do: "
                          << (actual.empty() ? std::string("none")
                                             : std::to_string(actual.front()));
            continue;
        }
        // The record's generator state: after the level and the wanderers' places.
        vosk::clear_actors();
        vosk::place_wanderers(1);
        EXPECT_EQ(vosk::random_state, static_cast<std::uint32_t>(level["rng"]));
        runs_with_tied_depth += expect_replay_matches(seed, level);
    }
    EXPECT_GT(runs_with_tied_depth, 0) << "no run tests that the first cell at the greatest depth "
                                          "reached is the exit";
}

// Every T reaches the generator as one of 65536 seeds: the game's generator, run in this process,
// must give the replay's level for each of them.
TEST(AcceptanceGeneration, TheGameMakesTheRulesLevelForEverySeed) {
    int ties = 0;
    for (int s = 0; s < 65536; ++s) {
        const auto seed = static_cast<std::uint16_t>(s);
        const RuleReplay replay(seed);
        ties += replay.deepest_tied;
        vosk::random_seed(seed);
        vosk::generate_level();
        vosk::place_wanderers(1);
        ASSERT_EQ(vosk::player_start_x, replay.start_x) << "seed " << s;
        ASSERT_EQ(vosk::player_start_y, replay.start_y) << "seed " << s;
        ASSERT_EQ(vosk::exit_tile_x, replay.exit_x) << "seed " << s;
        ASSERT_EQ(vosk::exit_tile_y, replay.exit_y) << "seed " << s;
        ASSERT_TRUE(std::equal(replay.map.begin(), replay.map.end(), vosk::level_map.begin()))
            << "seed " << s;
        ASSERT_EQ(vosk::random_state, replay.rng()) << "seed " << s;
        for (int slot = 1; slot < 16; ++slot) {
            const std::pair<int, int> placed(vosk::actors[slot].x, vosk::actors[slot].y);
            ASSERT_EQ(placed, replay.wanderers[slot]) << "seed " << s << ", wanderer " << slot;
        }
    }
    EXPECT_GT(ties, 0) << "no seed puts two cells at the greatest depth";
}

}  // namespace
}  // namespace acceptance
