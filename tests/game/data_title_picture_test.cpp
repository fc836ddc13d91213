// The title picture: "Mr. Vosk" in wall cells, the banner and plate in their places, and floor
// shaded by the letters around them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "data/tile_sheet.h"
#include "data/title_picture.h"

namespace {

constexpr int COLUMNS = 21;
constexpr int ROWS = 13;
constexpr std::uint8_t FIRST_LINE_WALL = 99;
constexpr std::uint8_t SECOND_LINE_WALL = 100;

// Rows are 64 cells apart although the window is only 21 wide, so cell (19, 12) is at 12 * 64 + 19
// = 787.
std::uint8_t code_at(int x, int y) {
    return vosk::title_picture[y * 64 + x];
}

bool is_letter(int x, int y) {
    // The shading test asks about neighbours such as row -1 or column 21. They count as no letter,
    // and row -1 never reaches code_at, where it would index before the table.
    if (x < 0 || y < 0 || x >= COLUMNS || y >= ROWS) return false;
    const std::uint8_t code = code_at(x, y);
    return code == FIRST_LINE_WALL || code == SECOND_LINE_WALL;
}

bool is_banner_or_plate(int x, int y) {
    return (y <= 1 && x >= 14 && x <= 19) || (x == 19 && y == 12);
}

TEST(TitlePicture, LettersAreWallCellsOfTheirLineWithinTheScreenAndClearOfBannerAndPlate) {
    struct Line {
        std::uint8_t wall;
        int top, bottom;
        // leftmost starts past the last column, so the first cell found lowers it; a line without
        // cells keeps 21 and fails the checks at the end.
        int leftmost = COLUMNS, cells = 0;
    };
    Line lines[] = {{FIRST_LINE_WALL, 1, 5}, {SECOND_LINE_WALL, 7, 11}};
    for (int y = 0; y < ROWS; ++y) {
        for (int x = 0; x < COLUMNS; ++x) {
            if (!is_letter(x, y)) continue;
            EXPECT_LE(x, 19) << "column 20 is off screen";
            EXPECT_FALSE(is_banner_or_plate(x, y)) << x << "," << y;
            bool in_its_line = false;
            for (Line& line : lines) {
                if (code_at(x, y) != line.wall) continue;
                // A letter has one of the two wall codes, so just one line matches. Code 99 in row
                // 8 matches the first line, whose rows are 1 to 5, and fails.
                in_its_line = y >= line.top && y <= line.bottom;
                line.leftmost = std::min(line.leftmost, x);
                ++line.cells;
            }
            EXPECT_TRUE(in_its_line) << "code " << int{code_at(x, y)} << " at " << x << "," << y;
        }
    }
    for (const Line& line : lines) {
        EXPECT_EQ(line.leftmost, 1) << "wall " << int{line.wall};
        EXPECT_GT(line.cells, 10) << "wall " << int{line.wall};
    }
}

TEST(TitlePicture, BannerAndPlateCellsHoldTheirCodes) {
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(code_at(14 + i, 0), 185 + i);
        EXPECT_EQ(code_at(14 + i, 1), 201 + i);
    }
    EXPECT_EQ(code_at(19, 12), 191);
}

// n, e, ne: a letter to the north, east, north-east; cells outside the window are no letters.
TEST(TitlePicture, EveryOtherCellIsFloorShadedByTheLettersNorthEastAndNorthEastOfIt) {
    // With letters both north and east, the north-east cell makes no difference: both entries are
    // 120. A letter to the east alone selects [0][1][0], code 102.
    const std::uint8_t shade[2][2][2] = {
        // [n][e][ne]
        {{122, 150}, {102, 134}},
        {{153, 151}, {120, 120}},
    };
    for (int y = 0; y < ROWS; ++y) {
        for (int x = 0; x < COLUMNS; ++x) {
            if (is_letter(x, y) || is_banner_or_plate(x, y)) continue;
            const bool n = is_letter(x, y - 1), e = is_letter(x + 1, y),
                       ne = is_letter(x + 1, y - 1);
            EXPECT_EQ(code_at(x, y), shade[n][e][ne]) << "at " << x << "," << y;
        }
    }
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            if (x >= COLUMNS || y >= ROWS) {
                // ASSERT stops at the first wrong cell; this area has 64 * 64 - 21 * 13 = 3823 of
                // them.
                ASSERT_EQ(code_at(x, y), 122) << x << "," << y;
            }
        }
    }
}

// The title is drawn onto a black page; every cell of it must cover its square.
TEST(TitlePicture, EveryCellDrawsAnOpaqueTile) {
    for (int y = 0; y < ROWS; ++y) {
        for (int x = 0; x < COLUMNS; ++x) {
            // Map codes are one above tile numbers: floor code 122 draws tile 121. Code 0 would
            // give tile -1, so it is ruled out before the sheet is read.
            const int tile = code_at(x, y) - 1;
            ASSERT_GE(tile, 0) << x << "," << y;
            for (int i = 0; i < vosk::TILE_BYTES; ++i) {
                ASSERT_NE(vosk::tile_sheet[tile * vosk::TILE_BYTES + i], vosk::TRANSPARENT)
                    << "tile " << tile << " at cell " << x << "," << y;
            }
        }
    }
}

}  // namespace
