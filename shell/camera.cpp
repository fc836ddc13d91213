#include "shell/camera.h"

#include <array>

#include "data/tile_sheet.h"
#include "devices/keyboard.h"
#include "shell/game_state.h"
#include "video/display.h"
#include "video/scroll.h"
#include "video/tiles.h"
#include "world/actors.h"

namespace vosk {

namespace {

// Window pixel that the camera puts on the player's top-left corner.
constexpr std::int16_t AIM_X = 160;
constexpr std::int16_t AIM_Y = 96;
constexpr std::int16_t PAN_STEP = 4;
constexpr std::int16_t PAN_STEP_FAST = 8;

// Moves one fine offset towards the target; returns false when the gap needed the long step.
bool follow_axis(std::int16_t& fine, int aim, int target, bool fast) {
    if (aim == target) return true;
    const int gap = aim > target ? aim - target : target - aim;
    int step = 2;
    if (gap >= 8) {
        step = 8;
    } else if (fast && gap >= 4) {
        step = 4;
    }
    fine = static_cast<std::int16_t>(aim > target ? fine - step : fine + step);
    return gap < 8;
}

void follow_player() {
    const bool fast = speed_key != 0;
    const int aim_x = camera_tile_x * TILE_SIZE + fine_scroll_x + AIM_X;
    const int aim_y = camera_tile_y * TILE_SIZE + fine_scroll_y + AIM_Y;
    bool settled_x = follow_axis(fine_scroll_x, aim_x, player->x, fast);
    bool settled_y = follow_axis(fine_scroll_y, aim_y, player->y, fast);
    // Held at a map limit, the long step is taken back every pass and the offset stands still.
    if (fine_scroll_x == follow_prev_fine_x) settled_x = true;
    if (fine_scroll_y == follow_prev_fine_y) settled_y = true;
    if (settled_x && settled_y && level_clear_state == 0 && caught_state == 0) actors_enabled = 1;
}

void apply_pan_keys() {
    const std::int16_t step = speed_key != 0 ? PAN_STEP_FAST : PAN_STEP;
    const auto pan = [step](std::uint8_t key, std::int16_t& fine, int direction) {
        if (key == 0) return;
        camera_idle_frames = 0;
        fine = static_cast<std::int16_t>(fine + direction * step);
    };
    pan(pan_left, fine_scroll_x, -1);
    pan(pan_right, fine_scroll_x, +1);
    pan(pan_down, fine_scroll_y, +1);
    pan(pan_up, fine_scroll_y, -1);
}

// Brings the fine offset back into 0..15 by moving the camera tile at most one step; returns the
// step (-1, 0, +1). At the limits the offset is clamped instead and no step is reported.
int wrap_axis(std::int16_t& tile, std::int16_t& fine, std::int16_t max_tile) {
    if (fine >= TILE_SIZE) {
        if (tile == max_tile) {
            fine = TILE_SIZE;
            return 0;
        }
        ++tile;
        while (fine >= TILE_SIZE) fine = static_cast<std::int16_t>(fine - TILE_SIZE);
        return +1;
    }
    if (fine < 0) {
        --tile;
        if (tile < 0) {
            tile = 0;
            fine = 0;
            return 0;
        }
        while (fine < 0) fine = static_cast<std::int16_t>(fine + TILE_SIZE);
        return -1;
    }
    return 0;
}

// A tile strip that came into the page: its map column (row) relative to the camera tile and its
// page x (y).
struct TileStrip {
    bool drawn;
    std::int16_t map_offset;
    std::int16_t page_offset;
};
constexpr TileStrip NO_STRIP{false, 0, 0};
constexpr TileStrip EAST_COLUMN{true, 20, 320};
constexpr TileStrip WEST_COLUMN{true, 0, 0};
constexpr TileStrip SOUTH_ROW{true, 12, 192};
constexpr TileStrip NORTH_ROW{true, 0, 0};

using ScrollBlit = void (*)(std::uint16_t src, std::uint16_t dst);

struct ScrollRule {
    int dx, dy;
    ScrollBlit blit;
    TileStrip column;
    TileStrip row;
};

// In the diagonal cases the column goes first and the row then redraws the corner tile.
constexpr std::array<ScrollRule, 9> SCROLL_RULES = {{
    {+1, +1, scroll_blit_se, EAST_COLUMN, SOUTH_ROW},
    {-1, +1, scroll_blit_sw, WEST_COLUMN, SOUTH_ROW},
    {+1, -1, scroll_blit_ne, EAST_COLUMN, NORTH_ROW},
    {-1, -1, scroll_blit_nw, WEST_COLUMN, NORTH_ROW},
    {+1, 0, scroll_blit_e, EAST_COLUMN, NO_STRIP},
    {-1, 0, scroll_blit_w, WEST_COLUMN, NO_STRIP},
    {0, +1, scroll_blit_s, NO_STRIP, SOUTH_ROW},
    {0, -1, scroll_blit_n, NO_STRIP, NORTH_ROW},
    {0, 0, scroll_blit_none, NO_STRIP, NO_STRIP},
}};

// The hidden page is rebuilt from the shown one on every even pass, scrolled or not, so the
// actor pictures come along and the odd pass can erase them at their old places.
void rebuild_draw_page(int dx, int dy) {
    for (const ScrollRule& rule : SCROLL_RULES) {
        if (rule.dx != dx || rule.dy != dy) continue;
        rule.blit(show_page, draw_page);
        if (rule.column.drawn) {
            draw_tile_column(static_cast<std::int16_t>(camera_tile_x + rule.column.map_offset),
                             rule.column.page_offset, 0);
        }
        if (rule.row.drawn) {
            draw_tile_row(static_cast<std::int16_t>(camera_tile_y + rule.row.map_offset), 0,
                          rule.row.page_offset);
        }
        return;
    }
}

}  // namespace

void camera_step() {
    if (camera_idle_frames < FOLLOW_AFTER_IDLE) {
        ++camera_idle_frames;
    } else {
        follow_player();
    }
    follow_prev_fine_x = fine_scroll_x;
    follow_prev_fine_y = fine_scroll_y;
    apply_pan_keys();
    const int dx = wrap_axis(camera_tile_x, fine_scroll_x, MAX_TILE_X);
    const int dy = wrap_axis(camera_tile_y, fine_scroll_y, MAX_TILE_Y);
    rebuild_draw_page(dx, dy);
}

}  // namespace vosk
