// The initial contents of the map: the title picture in its top-left 21 x 13 cells, plain floor
// elsewhere. A constant expression, so the map can start out as a copy of it with no start-up code.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "world/state.h"

namespace vosk {

namespace title {

constexpr int COLUMNS = 21;
constexpr int ROWS = 13;

// "Mr. Vosk" in block letters of whole wall cells ('#'), five cells tall, both lines from column
// 1. 'b' marks the banner, 'p' the plate; every other cell is floor.
inline constexpr std::array<std::string_view, ROWS> layout = {
    "..............bbbbbb.",  //
    ".#...#........bbbbbb.",  //
    ".##.##.#.##..........",  //
    ".#.#.#.##............",  //
    ".#...#.#.............",  //
    ".#...#.#...#.........",  //
    ".....................",  //
    ".#...#..........#....",  //
    ".#...#.###..###.#.#..",  //
    ".#...#.#.#.##...##...",  //
    "..#.#..#.#...##.#.#..",  //
    "...#...###.###..#.#..",  //
    "...................p.",  //
};

// The first line of letters lies in rows 1..5 and is the blue wall, the second in rows 7..11 and
// is the red wall.
constexpr int FIRST_LINE_TOP = 1;
constexpr int SECOND_LINE_TOP = 7;
constexpr int LINE_HEIGHT = 5;
constexpr std::uint8_t FIRST_LINE_WALL = 99;
constexpr std::uint8_t SECOND_LINE_WALL = 100;

// The banner is 6 x 2 cells of codes 185..190 over 201..206; the plate is one cell of code 191.
constexpr int BANNER_LEFT = 14;
constexpr int BANNER_WIDTH = 6;
constexpr std::uint8_t BANNER_TOP_CODE = 185;
constexpr std::uint8_t BANNER_BOTTOM_CODE = 201;
constexpr std::uint8_t PLATE_CODE = 191;
constexpr int PLATE_COLUMN = 19;
constexpr int PLATE_ROW = 12;

// Shaded floor codes only the title uses; they show the same shadows as TILE_SHADE_E_NE and
// TILE_SHADE_N_NE.
constexpr std::uint8_t SHADE_E_NE = 134;
constexpr std::uint8_t SHADE_N_NE = 151;

constexpr bool is_letter(int x, int y) {
    return x >= 0 && y >= 0 && x < COLUMNS && y < ROWS && layout[y][x] == '#';
}

// The floor next to the letters carries their shadow, which falls to the south and west: n, e
// and ne tell whether the cell to the north, east and north-east is a letter.
constexpr std::uint8_t shaded_floor(bool n, bool e, bool ne) {
    if (n && e) return TILE_SHADE_N_E;
    if (n) return ne ? SHADE_N_NE : TILE_SHADE_N;
    if (e) return ne ? SHADE_E_NE : TILE_SHADE_E;
    return ne ? TILE_SHADE_NE : TILE_FLOOR;
}

constexpr std::uint8_t letter_wall(int y) {
    if (y >= FIRST_LINE_TOP && y < FIRST_LINE_TOP + LINE_HEIGHT) return FIRST_LINE_WALL;
    if (y >= SECOND_LINE_TOP && y < SECOND_LINE_TOP + LINE_HEIGHT) return SECOND_LINE_WALL;
    throw "a letter cell lies outside the rows of the two lines";
}

constexpr std::uint8_t banner_code(int x, int y) {
    if (x < BANNER_LEFT || x >= BANNER_LEFT + BANNER_WIDTH || y > 1) {
        throw "a banner cell lies outside the banner's place";
    }
    return static_cast<std::uint8_t>((y == 0 ? BANNER_TOP_CODE : BANNER_BOTTOM_CODE) + x -
                                     BANNER_LEFT);
}

constexpr std::uint8_t cell_code(int x, int y) {
    switch (layout[y][x]) {
        case '#':
            return letter_wall(y);
        case 'b':
            return banner_code(x, y);
        case 'p':
            if (x != PLATE_COLUMN || y != PLATE_ROW) throw "the plate is out of its place";
            return PLATE_CODE;
        case '.':
            return shaded_floor(is_letter(x, y - 1), is_letter(x + 1, y), is_letter(x + 1, y - 1));
        default:
            throw "the layout holds a character that is not '#', 'b', 'p' or '.'";
    }
}

constexpr std::array<std::uint8_t, MAP_SIZE * MAP_SIZE> build_picture() {
    std::array<std::uint8_t, MAP_SIZE * MAP_SIZE> map{};
    map.fill(TILE_FLOOR);
    for (int y = 0; y < ROWS; ++y) {
        if (layout[y].size() != static_cast<std::size_t>(COLUMNS)) {
            throw "every layout row is 21 cells wide";
        }
        for (int x = 0; x < COLUMNS; ++x) map[y * MAP_SIZE + x] = cell_code(x, y);
    }
    return map;
}

}  // namespace title

inline constexpr std::array<std::uint8_t, MAP_SIZE* MAP_SIZE> title_picture =
    title::build_picture();

}  // namespace vosk
