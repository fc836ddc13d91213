#include "world/maze.h"

#include "data/tile_sheet.h"
#include "shell/state.h"
#include "world/map.h"
#include "world/random.h"

namespace vosk {

const std::array<std::int8_t, 4> dir_dx = {0, 1, 0, -1};
const std::array<std::int8_t, 4> dir_dy = {-1, 0, 1, 0};
const std::array<std::uint8_t, 4> dir_opposite = {2, 3, 0, 1};

namespace {

// Items are dropped on columns and rows 0..59, the maze's own floor (rows 61-62 never get any).
constexpr int ITEM_RANGE = 60;
constexpr std::uint8_t ALL_DIRECTIONS = 0x0F;
constexpr int CELL_PIXELS = CELL_TILES * TILE_SIZE;
constexpr int CENTRE_TILE = CELL_TILES / 2;

struct Cell {
    int column;
    int row;
};

std::uint16_t pack_cell(Cell cell) {
    return static_cast<std::uint16_t>(cell.column | (cell.row << 8));
}

Cell unpack_cell(std::uint16_t entry) {
    return {entry & 0xFF, entry >> 8};
}

std::uint8_t& maze_cell(Cell cell) {
    return maze_cells[cell.row * MAZE_SIZE + cell.column];
}

int draw_mod(int n) {
    return random_draw() % n;
}

// Draws directions until one leads to an unvisited neighbour; -1 once all four have been tried.
// A direction drawn again is spent without being tested again.
int find_way_on(Cell current, std::uint8_t passages) {
    std::uint8_t tried = 0;
    for (;;) {
        const int d = draw_mod(4);
        const auto bit = static_cast<std::uint8_t>(1 << d);
        if ((tried & bit) == 0) {
            tried |= bit;
            const Cell next{current.column + dir_dx[d], current.row + dir_dy[d]};
            const bool inside = next.column >= 0 && next.column < MAZE_SIZE && next.row >= 0 &&
                                next.row < MAZE_SIZE;
            if ((passages & bit) == 0 && inside && maze_cell(next) == 0) return d;
        }
        if (tried == ALL_DIRECTIONS) return -1;
    }
}

// Randomised depth-first walk; the deepest cell first reached gets the exit.
void carve_maze() {
    maze_cells.fill(0);
    const int start_column = draw_mod(MAZE_SIZE);
    const int start_row = draw_mod(MAZE_SIZE);
    cell_stack[0] = pack_cell({start_column, start_row});
    int top = 0;
    int greatest_depth = 0;
    while (top >= 0) {
        const Cell current = unpack_cell(cell_stack[top]);
        const int d = find_way_on(current, maze_cell(current));
        if (d < 0) {
            --top;
            continue;
        }
        const Cell next{current.column + dir_dx[d], current.row + dir_dy[d]};
        maze_cell(current) |= static_cast<std::uint8_t>(1 << d);
        maze_cell(next) |= static_cast<std::uint8_t>(1 << dir_opposite[d]);
        cell_stack[++top] = pack_cell(next);
        if (top > greatest_depth) {
            greatest_depth = top;
            exit_tile_x = static_cast<std::int16_t>(next.column * CELL_TILES + CENTRE_TILE);
            exit_tile_y = static_cast<std::int16_t>(next.row * CELL_TILES + CENTRE_TILE);
        }
    }
    player_start_x = static_cast<std::int16_t>(start_column * CELL_PIXELS + CELL_PIXELS / 2);
    player_start_y = static_cast<std::int16_t>(start_row * CELL_PIXELS + CELL_PIXELS / 2);
}

void set_cell(int tile_x, int tile_y, std::uint8_t code) {
    level_map[tile_y * MAP_SIZE + tile_x] = code;
}

std::uint8_t cell_at(int tile_x, int tile_y) {
    return level_map[tile_y * MAP_SIZE + tile_x];
}

// Each cell draws its own south and east sides; north and west come from its neighbours or the
// border. The corner tiles are always wall, so every passage is five tiles wide.
void build_walls() {
    wall_code = static_cast<std::uint8_t>(TILE_WALL_BASE + level_number % 4);
    level_map.fill(TILE_FLOOR);
    for (int i = 0; i < MAP_SIZE; ++i) {
        set_cell(i, 0, wall_code);
        set_cell(i, MAP_SIZE - 1, wall_code);
        set_cell(0, i, wall_code);
        set_cell(MAP_SIZE - 1, i, wall_code);
    }
    for (int cy = 0; cy < MAZE_SIZE; ++cy) {
        for (int cx = 0; cx < MAZE_SIZE; ++cx) {
            const std::uint8_t passages = maze_cells[cy * MAZE_SIZE + cx];
            const int left = cx * CELL_TILES;
            const int top = cy * CELL_TILES;
            for (int i = 0; i <= CELL_TILES; ++i) {
                if ((passages & (1 << DIR_SOUTH)) == 0)
                    set_cell(left + i, top + CELL_TILES, wall_code);
                if ((passages & (1 << DIR_EAST)) == 0)
                    set_cell(left + CELL_TILES, top + i, wall_code);
            }
        }
    }
}

// Indexed by N * 4 + E * 2 + NE, each true when that neighbour is exactly the level's wall.
constexpr std::array<std::uint8_t, 8> shade_codes = {
    TILE_FLOOR,   TILE_SHADE_NE,   TILE_SHADE_E,   TILE_SHADE_E_NE,
    TILE_SHADE_N, TILE_SHADE_N_NE, TILE_SHADE_N_E, TILE_SHADE_N_E,
};

// Shadows fall south and west of walls. A shaded code is never the wall code, so rewriting
// cells in place does not change the decisions for the cells after them.
void shade_floor() {
    for (int y = 0; y < MAP_SIZE; ++y) {
        for (int x = 0; x < MAP_SIZE; ++x) {
            if (cell_at(x, y) != TILE_FLOOR) continue;
            const int north = cell_at(x, y - 1) == wall_code;
            const int east = cell_at(x + 1, y) == wall_code;
            const int north_east = cell_at(x + 1, y - 1) == wall_code;
            set_cell(x, y, shade_codes[north * 4 + east * 2 + north_east]);
        }
    }
}

void scatter_items() {
    int placed = 0;
    while (placed < ITEMS_PER_LEVEL) {
        const int column = draw_mod(ITEM_RANGE);
        const int row = draw_mod(ITEM_RANGE);
        if (cell_at(column, row) != TILE_FLOOR) continue;
        set_cell(column, row, TILE_ITEM);
        ++placed;
    }
}

}  // namespace

void generate_level() {
    carve_maze();
    build_walls();
    set_cell(exit_tile_x, exit_tile_y, TILE_EXIT);
    shade_floor();
    scatter_items();
}

}  // namespace vosk
