#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <queue>
#include <set>
#include <utility>
#include <vector>

#include "world/random.h"
#include "world_harness.h"

namespace {

using world_test::tile_at;
using Cell = std::pair<int, int>;  // column, row

constexpr int N = 10;

struct Maze {
    // open[cy][cx][d]: a 5-tile passage from cell (cx, cy) towards direction d.
    std::array<std::array<std::array<bool, 4>, N>, N> open{};
};

bool is_wall(int x, int y) {
    return tile_at(x, y) == vosk::wall_code;
}

// Reads the passages back from the walls in the map; every side must be all wall or all open.
Maze read_maze_from_map() {
    Maze maze;
    for (int cy = 0; cy < N; ++cy) {
        for (int cx = 0; cx < N; ++cx) {
            int east_open = 0;
            int south_open = 0;
            for (int i = 1; i <= 5; ++i) {
                east_open += !is_wall(cx * 6 + 6, cy * 6 + i);
                south_open += !is_wall(cx * 6 + i, cy * 6 + 6);
            }
            EXPECT_TRUE(east_open == 0 || east_open == 5) << cx << "," << cy;
            EXPECT_TRUE(south_open == 0 || south_open == 5) << cx << "," << cy;
            maze.open[cy][cx][vosk::DIR_EAST] = east_open == 5;
            maze.open[cy][cx][vosk::DIR_SOUTH] = south_open == 5;
            if (cx + 1 < N) maze.open[cy][cx + 1][vosk::DIR_WEST] = east_open == 5;
            if (cy + 1 < N) maze.open[cy + 1][cx][vosk::DIR_NORTH] = south_open == 5;
        }
    }
    return maze;
}

// Path lengths from the start along the maze; -1 for cells not reached.
std::array<std::array<int, N>, N> depths_from(const Maze& maze, Cell start) {
    std::array<std::array<int, N>, N> depth;
    for (auto& row : depth) row.fill(-1);
    std::queue<Cell> queue;
    depth[start.second][start.first] = 0;
    queue.push(start);
    const int dx[4] = {0, 1, 0, -1};
    const int dy[4] = {-1, 0, 1, 0};
    while (!queue.empty()) {
        const auto [cx, cy] = queue.front();
        queue.pop();
        for (int d = 0; d < 4; ++d) {
            if (!maze.open[cy][cx][d]) continue;
            const int nx = cx + dx[d];
            const int ny = cy + dy[d];
            if (depth[ny][nx] >= 0) continue;
            depth[ny][nx] = depth[cy][cx] + 1;
            queue.push({nx, ny});
        }
    }
    return depth;
}

// The walk as the level design describes it, replayed with an independent generator.
struct ReferenceWalk {
    Maze maze;
    Cell start;
    Cell exit;
};

ReferenceWalk replay_walk(world_test::ReferenceRandom& rng) {
    ReferenceWalk walk;
    const int dx[4] = {0, 1, 0, -1};
    const int dy[4] = {-1, 0, 1, 0};
    std::array<std::array<bool, N>, N> visited{};
    const int column = rng.draw() % 10;
    const int row = rng.draw() % 10;
    walk.start = {column, row};
    visited[row][column] = true;
    std::vector<Cell> path = {walk.start};
    std::size_t deepest = 0;
    while (!path.empty()) {
        const auto [cx, cy] = path.back();
        std::set<int> tried;
        int way = -1;
        while (tried.size() < 4 && way < 0) {
            const int d = rng.draw() % 4;
            if (!tried.insert(d).second) continue;
            const int nx = cx + dx[d];
            const int ny = cy + dy[d];
            if (nx < 0 || nx >= N || ny < 0 || ny >= N || visited[ny][nx]) continue;
            way = d;
        }
        if (way < 0) {
            path.pop_back();
            continue;
        }
        const Cell next{cx + dx[way], cy + dy[way]};
        visited[next.second][next.first] = true;
        walk.maze.open[cy][cx][way] = true;
        walk.maze.open[next.second][next.first][(way + 2) % 4] = true;
        path.push_back(next);
        if (path.size() - 1 > deepest) {
            deepest = path.size() - 1;
            walk.exit = next;
        }
    }
    return walk;
}

// The shading rule, neighbour by neighbour.
std::uint8_t expected_shade(bool north, bool east, bool north_east) {
    if (north && east) return vosk::TILE_SHADE_N_E;
    if (north && north_east) return vosk::TILE_SHADE_N_NE;
    if (north) return vosk::TILE_SHADE_N;
    if (east && north_east) return vosk::TILE_SHADE_E_NE;
    if (east) return vosk::TILE_SHADE_E;
    if (north_east) return vosk::TILE_SHADE_NE;
    return vosk::TILE_FLOOR;
}

void check_generated_level(std::uint16_t seed) {
    const Cell start{vosk::player_start_x / 96, vosk::player_start_y / 96};
    EXPECT_EQ(vosk::player_start_x, start.first * 96 + 48);
    EXPECT_EQ(vosk::player_start_y, start.second * 96 + 48);

    // The walk: same start, same tree, same exit, when replayed from the seed.
    world_test::ReferenceRandom rng(seed);
    const ReferenceWalk walk = replay_walk(rng);
    EXPECT_EQ(start, walk.start);
    const Maze maze = read_maze_from_map();
    EXPECT_EQ(maze.open, walk.maze.open);

    // A perfect tree: 99 passages and every cell reached from the start.
    int passages = 0;
    for (const auto& row : maze.open) {
        for (const auto& cell : row) passages += cell[vosk::DIR_EAST] + cell[vosk::DIR_SOUTH];
    }
    EXPECT_EQ(passages, 99);
    const auto depth = depths_from(maze, start);
    int greatest = 0;
    for (const auto& row : depth) {
        for (int d : row) {
            EXPECT_GE(d, 0);
            greatest = std::max(greatest, d);
        }
    }

    // The exit: the centre of a deepest cell, the one the walk reached first.
    const Cell exit{(vosk::exit_tile_x - 3) / 6, (vosk::exit_tile_y - 3) / 6};
    EXPECT_EQ(vosk::exit_tile_x, exit.first * 6 + 3);
    EXPECT_EQ(vosk::exit_tile_y, exit.second * 6 + 3);
    EXPECT_EQ(depth[exit.second][exit.first], greatest);
    EXPECT_GE(greatest, 10);
    EXPECT_EQ(exit, walk.exit);

    // Cell corners are wall; rows and columns 0 and 63 are wall end to end, 60 across the maze;
    // between the maze and the border, rows and columns 61-62 are floor.
    for (int i = 0; i <= N; ++i) {
        for (int j = 0; j <= N; ++j) EXPECT_TRUE(is_wall(i * 6, j * 6));
    }
    for (int i = 0; i < 64; ++i) {
        for (int line : {0, 60, 63}) {
            if (line == 60 && i > 60) continue;
            EXPECT_TRUE(is_wall(i, line)) << i << "," << line;
            EXPECT_TRUE(is_wall(line, i)) << line << "," << i;
        }
        for (int line : {61, 62}) {
            if (i == 0 || i == 63) continue;
            EXPECT_FALSE(is_wall(i, line)) << i << "," << line;
            EXPECT_FALSE(is_wall(line, i)) << line << "," << i;
        }
    }

    // Items: ten, on what would otherwise be plain floor in columns and rows 0..59.
    std::set<Cell> items;
    int exits = 0;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            const std::uint8_t code = tile_at(x, y);
            EXPECT_TRUE(code == vosk::wall_code || !vosk::tile_is_solid(x, y));
            if (code == vosk::TILE_ITEM) items.insert({x, y});
            if (code == vosk::TILE_EXIT) ++exits;
        }
    }
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(tile_at(vosk::exit_tile_x, vosk::exit_tile_y), vosk::TILE_EXIT);
    EXPECT_EQ(items.size(), 10u);

    // Shading of every floor cell from its wall neighbours.
    for (int y = 1; y < 63; ++y) {
        for (int x = 1; x < 63; ++x) {
            if (is_wall(x, y) || Cell{x, y} == Cell{vosk::exit_tile_x, vosk::exit_tile_y}) continue;
            const std::uint8_t shade =
                expected_shade(is_wall(x, y - 1), is_wall(x + 1, y), is_wall(x + 1, y - 1));
            const bool item = items.count({x, y}) != 0;
            EXPECT_EQ(tile_at(x, y), item ? vosk::TILE_ITEM : shade) << x << "," << y;
            if (item) {
                EXPECT_EQ(shade, vosk::TILE_FLOOR);
                EXPECT_LT(std::max(x, y), 60);
            }
        }
    }
    const std::uint8_t start_tile = tile_at(start.first * 6 + 3, start.second * 6 + 3);
    EXPECT_TRUE(start_tile == vosk::TILE_FLOOR || start_tile == vosk::TILE_ITEM);

    // The item draws: column then row, thrown away in pairs until ten land on plain floor.
    std::set<Cell> replayed;
    while (replayed.size() < 10) {
        const int x = rng.draw() % 60;
        const int y = rng.draw() % 60;
        const bool plain = tile_at(x, y) == vosk::TILE_FLOOR || items.count({x, y}) != 0;
        if (plain && replayed.count({x, y}) == 0) replayed.insert({x, y});
    }
    EXPECT_EQ(replayed, items);
    EXPECT_EQ(vosk::random_state, rng.state) << "draws taken";
}

TEST(WorldMaze, GeneratedLevelsMatchTheWalkTreeExitShadingAndItems) {
    for (int seed = 0; seed < 300; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        vosk::level_number = static_cast<std::uint8_t>(seed % 8);
        vosk::random_seed(static_cast<std::uint16_t>(seed * 211));
        vosk::generate_level();
        check_generated_level(static_cast<std::uint16_t>(seed * 211));
        if (HasFailure()) break;
    }
}

TEST(WorldMaze, WallCodeCyclesWithTheLevelNumber) {
    const std::vector<std::pair<int, int>> cases = {{0, 98}, {1, 99},  {2, 100},   {3, 101},
                                                    {4, 98}, {7, 101}, {254, 100}, {255, 101}};
    for (const auto& [level, code] : cases) {
        SCOPED_TRACE(level);
        vosk::level_number = static_cast<std::uint8_t>(level);
        vosk::random_seed(99);
        vosk::generate_level();
        EXPECT_EQ(vosk::wall_code, code);
        EXPECT_EQ(tile_at(0, 0), code);
        EXPECT_EQ(tile_at(63, 63), code);
        const auto solid = std::count_if(vosk::level_map.begin(), vosk::level_map.end(),
                                         [code = code](std::uint8_t c) { return c == code; });
        // The border alone is 252 cells; every other solid cell is the same code.
        EXPECT_GT(solid, 252);
        for (int i = 0; i < 64 * 64; ++i) {
            if (vosk::level_map[i] != code) {
                EXPECT_FALSE(vosk::tile_is_solid(i % 64, i / 64));
            }
        }
    }
}

TEST(WorldMaze, EnclosedStripIsUnreachableFromTheStart) {
    vosk::level_number = 0;
    vosk::random_seed(1234);
    vosk::generate_level();
    std::array<bool, 64 * 64> seen{};
    std::vector<Cell> todo = {{vosk::player_start_x / 16, vosk::player_start_y / 16}};
    while (!todo.empty()) {
        const auto [x, y] = todo.back();
        todo.pop_back();
        if (seen[y * 64 + x] || vosk::tile_is_solid(x, y)) continue;
        seen[y * 64 + x] = true;
        EXPECT_LT(std::max(x, y), 60);
        todo.insert(todo.end(), {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}});
    }
    // 100 cells of 5 x 5 floor and 99 passages of 5 tiles.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 100 * 25 + 99 * 5);
}

}  // namespace
