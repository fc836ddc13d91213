#include "screens/screens.h"

#include <cstdint>
#include <cstdio>

#include "devices/keyboard.h"
#include "screens/glyphs.h"
#include "shell/state.h"
#include "video/display.h"
#include "video/palette.h"
#include "video/vga_ports.h"

namespace vosk {

const char level_caption[] = "LEVEL";

namespace {

// Each screen's own state byte.
enum ScreenState : std::uint8_t { WAITING = 0, FADING = 1, DONE = 2 };

constexpr std::int16_t TITLE_PAN_Y = 4;
constexpr std::int16_t CAPTION_X = 128;
constexpr std::int16_t CAPTION_Y = 64;
constexpr std::int16_t NUMBER_X = 147;
constexpr std::int16_t NUMBER_Y = 80;

// Sequencer index 2, the Map Mask, then 0xFF: every plane takes the writes that follow.
void enable_all_planes() {
    vga::write_register(vga::SEQUENCER_INDEX, vga::SEQ_MAP_MASK, vga::ALL_PLANES);
}

// One frame of a screen: the display start (the same every frame) after the retrace has ended,
// the palette while something is being faded, then on to the start of the next retrace.
void display_pass(std::uint8_t state) {
    wait_retrace_end();
    write_display_start(0);
    if (state != WAITING) write_palette(0, 256, working_palette.data());
    wait_retrace_start();
}

// The key that ended a screen is still down; its release must not reach the next screen or play.
void wait_for_key_release() {
    while (any_key == 1) hw::idle();
}

void clear_page(std::uint16_t page) {
    vga::fill_video_bytes(page, 0, PAGE_BYTES);
}

}  // namespace

void title_screen() {
    std::uint8_t state = WAITING;
    any_key = 0;
    enable_all_planes();
    flip_pages(0, TITLE_PAN_Y);
    do {
        if (any_key != 0) state = FADING;
        if (state != WAITING && !dim_working_palette()) state = DONE;
        display_pass(state);
    } while (state != DONE);
    wait_for_key_release();
    action_latch = 0;
}

void level_screen() {
    std::uint8_t state = WAITING;
    any_key = 0;
    enable_all_planes();
    clear_page(show_page);
    clear_page(draw_page);
    draw_glyph_text(level_caption, CAPTION_X, CAPTION_Y);
    char number[8];
    std::snprintf(number, sizeof number, "%02d", level_number + 1);
    draw_glyph_text(number, NUMBER_X, NUMBER_Y);
    flip_pages(0, 0);
    // The display start still shows the page just cleared, so the full palette comes up on black.
    load_default_palette();
    wait_retrace_end();
    write_palette(0, 256, working_palette.data());
    wait_retrace_start();
    do {
        if (any_key != 0) {
            state = DONE;
            dim_working_palette();
        }
        display_pass(state);
    } while (state != DONE);
    action_latch = 0;
    wait_for_key_release();
    action_latch = 0;
}

}  // namespace vosk
