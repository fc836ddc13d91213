// The camera: follows the player, answers the pan keys, keeps inside the maze and rebuilds the
// hidden page with a scroll blit plus the newly exposed tile column and row.
#pragma once

#include <cstdint>

namespace vosk {

extern std::int16_t camera_tile_x;
extern std::int16_t camera_tile_y;
extern std::int16_t fine_scroll_x;
extern std::int16_t fine_scroll_y;
extern std::int16_t follow_prev_fine_x;
extern std::int16_t follow_prev_fine_y;
extern std::int16_t camera_px_x;
extern std::int16_t camera_px_y;

void camera_step();

}  // namespace vosk
