#include "shell/reset.h"

#include "data/title_picture.h"
#include "devices/keyboard.h"
#include "devices/sound.h"
#include "screens/glyphs.h"
#include "shell/camera.h"
#include "shell/game_state.h"
#include "shell/startup.h"
#include "video/display.h"
#include "video/palette.h"
#include "world/actors.h"
#include "world/behaviour.h"
#include "world/map.h"
#include "world/maze.h"
#include "world/random.h"

namespace vosk {
namespace {

void reset_game_state() {
    level_number = 0;
    level_clear_state = 0;
    caught_state = 0;
    fade_state = 0;
    frame_counter = 0;
    blink_counter = 0;
    camera_idle_frames = 0;
    actors_enabled = 0;
    fps_last_clock = 0;
    fps_elapsed_ms = 0;
    fps_frames = 0;
    last_fps = 0;
    saved_keyboard_vector = nullptr;
}

void reset_camera() {
    camera_tile_x = 0;
    camera_tile_y = 0;
    fine_scroll_x = 0;
    fine_scroll_y = 0;
    follow_prev_fine_x = 0;
    follow_prev_fine_y = 0;
    camera_px_x = 0;
    camera_px_y = 0;
}

void reset_video() {
    vram = {};
    screen_stride = 0;
    show_page = 0;
    draw_page = 0;
    tile_cache_base = 0;
    status_area = 0;
    display_start = 0;
    start_high_cmd = 0;
    start_low_cmd = 0;
    working_palette = {};
    glyph_map = {};
}

void reset_world() {
    actors = {};
    player = nullptr;
    items_collected = 0;
    level_map = title_picture;
    wall_code = 0;
    maze_cells = {};
    cell_stack = {};
    player_start_x = 0;
    player_start_y = 0;
    exit_tile_x = 0;
    exit_tile_y = 0;
    random_state = 0;
}

void reset_input_and_sound() {
    running = 1;
    pan_up = 0;
    pan_down = 0;
    pan_left = 0;
    pan_right = 0;
    move_up = 0;
    move_down = 0;
    move_left = 0;
    move_right = 0;
    speed_key = 0;
    action_latch = 0;
    any_key = 0;
    ghost_mode = 0;
    prev_scan = 0;
    sound_seq = nullptr;
}

}  // namespace

void reset_to_load_state() {
    reset_game_state();
    reset_camera();
    reset_video();
    reset_world();
    reset_input_and_sound();
}

}  // namespace vosk
