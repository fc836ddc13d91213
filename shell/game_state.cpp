#include "shell/game_state.h"

#include "data/sequences.h"
#include "data/tile_sheet.h"
#include "devices/keyboard.h"
#include "devices/sound.h"
#include "screens/glyphs.h"
#include "screens/screens.h"
#include "shell/camera.h"
#include "shell/trace.h"
#include "video/display.h"
#include "video/hardware.h"
#include "video/palette.h"
#include "video/tiles.h"
#include "world/actors.h"
#include "world/behaviour.h"
#include "world/maze.h"

namespace vosk {

namespace {

// Level-clear states.
constexpr std::uint8_t CLEAR_START = 1;
constexpr std::uint8_t CLEAR_WAIT_SOUND = 2;
constexpr std::uint8_t CLEAR_WAIT_FADE = 3;
// Caught states.
constexpr std::uint8_t CAUGHT_START = 1;
constexpr std::uint8_t CAUGHT_DONE = 2;
// Fade states.
constexpr std::uint8_t FADE_OUT = 1;
constexpr std::uint8_t FADE_BLACK = 2;
constexpr std::uint8_t FADE_RESTORED = 3;

constexpr std::int16_t FPS_WINDOW_MS = 1000;

bool is_odd_pass() {
    return (frame_counter & 1) != 0;
}

// The shown page changes only on odd passes; both kinds end between the two retrace waits, where
// the palette work goes while the beam is in the blank.
void end_pass() {
    if (is_odd_pass()) {
        flip_pages(fine_scroll_x, fine_scroll_y);
        wait_retrace_end();
        write_display_start(fine_scroll_x);
    } else {
        wait_retrace_end();
    }
    palette_step();
    wait_retrace_start();
}

void run_pass() {
    measure_frame_rate();
    level_clear_step();
    caught_step();
    sound_step();
    if (fade_state == FADE_OUT) fade_step();
    // advance_level may have made this an odd pass, so the parity is read here and not earlier.
    if (!is_odd_pass()) camera_step();
    camera_px_x = static_cast<std::int16_t>(camera_tile_x * TILE_SIZE);
    camera_px_y = static_cast<std::int16_t>(camera_tile_y * TILE_SIZE);
    steer_player();
    if (is_odd_pass()) {
        if (actors_enabled == 1) update_actors();
        erase_actors();
        draw_actors();
    }
    end_pass();
    if (fade_state == FADE_RESTORED) fade_state = 0;
    ++frame_counter;
}

void place_player_at_start() {
    player->x = player_start_x;
    player->y = player_start_y;
}

}  // namespace

void run_frame_loop() {
    while (running != 0) {
        trace_frame_pass();
        run_pass();
    }
}

void measure_frame_rate() {
    measure_frame_rate_at(static_cast<std::uint16_t>(hw::clock_ms()));
}

// A 16-bit sum: a pause of 32.768 s or more wraps, and the window then waits until the count has
// climbed back above one second.
void measure_frame_rate_at(std::uint16_t now_ms) {
    const auto since_last = static_cast<std::uint16_t>(now_ms - fps_last_clock);
    fps_elapsed_ms =
        static_cast<std::int16_t>(static_cast<std::uint16_t>(fps_elapsed_ms) + since_last);
    fps_last_clock = now_ms;
    if (fps_elapsed_ms > FPS_WINDOW_MS) {
        last_fps = fps_frames;
        fps_frames = 0;
        fps_elapsed_ms = static_cast<std::int16_t>(fps_elapsed_ms - FPS_WINDOW_MS);
    }
    fps_frames = static_cast<std::int16_t>(fps_frames + 1);
}

void fade_step() {
    if (!dim_working_palette()) fade_state = FADE_BLACK;
}

void level_clear_step() {
    switch (level_clear_state) {
        case CLEAR_START:
            actors_enabled = 0;
            sound_seq = seq_level_clear.data();
            level_clear_state = CLEAR_WAIT_SOUND;
            break;
        case CLEAR_WAIT_SOUND:
            // Whatever sequence plays now (a number key may have replaced the jingle) must end
            // before the fade starts.
            if (sound_seq == nullptr) {
                fade_state = FADE_OUT;
                level_clear_state = CLEAR_WAIT_FADE;
            }
            break;
        case CLEAR_WAIT_FADE:
            if (fade_state == FADE_BLACK && sound_seq == nullptr) advance_level();
            break;
        default:
            break;
    }
}

void caught_step() {
    switch (caught_state) {
        case CAUGHT_START:
            sound_seq = seq_caught.data();
            // prev_x/prev_y stay: the next erase still clears the picture where the player was.
            place_player_at_start();
            actors_enabled = 0;
            place_wanderers(0);
            caught_state = CAUGHT_DONE;
            break;
        case CAUGHT_DONE:
            caught_state = 0;
            break;
        default:
            break;
    }
}

void advance_level() {
    fade_state = FADE_RESTORED;
    ++level_number;
    level_screen();
    // level_screen leaves the palette one fade step down; the restored copy is uploaded at the
    // end of this pass because fade_state is 3.
    load_default_palette();
    generate_level();
    place_wanderers(1);
    place_player_at_start();
    player->prev_x = player_start_x;
    player->prev_y = player_start_y;
    trace_level_populated();
    camera_tile_x = PLAY_CAMERA_TILE;
    camera_tile_y = PLAY_CAMERA_TILE;
    redraw_playfield();
    // The rest of this pass is an odd one: the actors go onto the fresh page and it is shown.
    frame_counter = 1;
    actors_enabled = 1;
    items_collected = 0;
    level_clear_state = 0;
    draw_item_counter();
}

}  // namespace vosk
