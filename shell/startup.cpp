#include "shell/startup.h"

#include <cstdio>
#include <utility>

#include "devices/keyboard.h"
#include "devices/sound.h"
#include "screens/glyphs.h"
#include "screens/screens.h"
#include "shell/camera.h"
#include "shell/game_state.h"
#include "shell/trace.h"
#include "video/display.h"
#include "video/hardware.h"
#include "video/palette.h"
#include "video/tiles.h"
#include "world/actors.h"
#include "world/behaviour.h"
#include "world/maze.h"
#include "world/random.h"

namespace vosk {

namespace {

constexpr std::uint8_t KEYBOARD_VECTOR = 9;
constexpr std::uint8_t MODE_UNCHAINED_BASE = 0x13;
constexpr std::uint8_t MODE_TEXT = 3;

constexpr char EXIT_TEXT[] =
    "\n"
    "Mr. Vosk\n"
    "Mini-Corvala 52 entry, June 2014\n"
    "A game by the Mr. Vosk team\n"
    "\n"
    "Thanks for playing!\n"
    "\n";

std::uint16_t clock_low16() {
    return static_cast<std::uint16_t>(hw::clock_ms());
}

void upload_default_palette() {
    load_default_palette();
    write_palette(0, 256, working_palette.data());
}

void place_player() {
    player = &actors[0];
    player->kind = ACTOR_PLAYER;
    player->x = player->prev_x = player_start_x;
    player->y = player->prev_y = player_start_y;
    player->facing = DIR_EAST;
    player->frame = PLAYER_EAST_FIRST;
}

void start_up() {
    follow_prev_fine_x = 0;
    follow_prev_fine_y = 0;
    hw::print("Hello world!\n");
    speaker_off();
    saved_keyboard_vector = hw::dos_get_vector(KEYBOARD_VECTOR);
    hw::dos_set_vector(KEYBOARD_VECTOR, keyboard_interrupt);
    set_video_mode(MODE_UNCHAINED_BASE);
    unchain_vga();
    reset_mouse();
    fps_frames = 0;
    fps_elapsed_ms = 0;
    last_fps = 0;
    fps_last_clock = clock_low16();
    init_video_layout();
    upload_tile_cache();
    random_seed(static_cast<std::uint16_t>(clock_low16() +
                                           static_cast<std::uint16_t>(hw::calendar_seconds())));
    build_glyph_map();
    upload_default_palette();
    fine_scroll_x = 0;
    fine_scroll_y = 0;
    clear_actors();
    frame_counter = 0;
    camera_tile_x = 0;
    camera_tile_y = 0;
    // The map still holds its built-in contents: the title picture is its top-left corner.
    redraw_playfield();
    title_screen();
    enable_split_screen();
    generate_level();
    place_wanderers(1);
    place_player();
    trace_level_populated();
    // The camera starts mid-map and glides to the player with the actors frozen.
    camera_tile_x = PLAY_CAMERA_TILE;
    camera_tile_y = PLAY_CAMERA_TILE;
    draw_item_counter();
    actors_enabled = 0;
    camera_idle_frames = FOLLOW_AFTER_IDLE;
    level_screen();
    redraw_playfield();
    // The fresh page is the first even pass's scroll source; the first odd pass shows it.
    std::swap(show_page, draw_page);
    load_default_palette();
    wait_retrace_end();
    write_palette(0, 256, working_palette.data());
    wait_retrace_start();
}

void shut_down() {
    // Our own choice: a tone still sounding when Esc is released would go on after the program.
    speaker_off();
    hw::dos_set_vector(KEYBOARD_VECTOR, saved_keyboard_vector);
    // The mode set restores the text palette, CRTC and attribute settings for us.
    set_video_mode(MODE_TEXT);
    char fps_line[32];
    std::snprintf(fps_line, sizeof fps_line, "Last FPS: %d\n", last_fps);
    hw::print(fps_line);
    hw::print(EXIT_TEXT);
}

}  // namespace

// The result (driver present, button count) is not used; the reset only leaves a driver, if
// there is one, with its cursor hidden.
void reset_mouse() {
    hw::mouse_driver_reset();
}

int game_main(hw::Machine& pc) {
    hw::bind_machine(pc);
    start_up();
    run_frame_loop();
    shut_down();
    return 0;
}

int resume_game(hw::Machine& pc) {
    hw::bind_machine(pc);
    run_frame_loop();
    shut_down();
    return 0;
}

}  // namespace vosk
