#include "video/palette.h"

#include "data/palette.h"
#include "shell/state.h"
#include "video/hardware.h"
#include "video/vga_ports.h"

namespace vosk {

namespace {

constexpr std::uint8_t FADE_STEP = 16;
// The blink alternates every 8 frames between a dimmer and a full red.
constexpr std::uint8_t BLINK_PHASE_FRAMES = 8;
// set_dac_entry passes components undivided and the DAC keeps their low six bits.
constexpr std::uint8_t BLINK_RED_DIM = 112;   // 112 & 63 = 48
constexpr std::uint8_t BLINK_RED_FULL = 255;  // 255 & 63 = 63

// The tables keep 8-bit components; the DAC takes six bits.
constexpr std::uint8_t to_dac(std::uint8_t component) {
    return component >> 2;
}

}  // namespace

void write_palette(std::uint8_t first, std::uint16_t count, const std::uint8_t* source) {
    hw::outp(vga::DAC_WRITE_INDEX, first);
    // The DAC moves on to the next entry by itself after every third component.
    const int components = 3 * count;
    for (int i = 0; i < components; ++i) hw::outp(vga::DAC_DATA, to_dac(source[i]));
}

void set_dac_entry(std::uint8_t index, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    hw::outp(vga::DAC_WRITE_INDEX, index);
    hw::outp(vga::DAC_DATA, red);
    hw::outp(vga::DAC_DATA, green);
    hw::outp(vga::DAC_DATA, blue);
}

void palette_step() {
    if (fade_state != 0) {
        write_palette(0, 256, working_palette.data());
        return;
    }
    const bool full_phase = blink_counter % (2 * BLINK_PHASE_FRAMES) >= BLINK_PHASE_FRAMES;
    set_dac_entry(blink_colour, full_phase ? BLINK_RED_FULL : BLINK_RED_DIM, 0, 0);
    ++blink_counter;
}

void load_default_palette() {
    working_palette = default_palette;
}

bool dim_working_palette() {
    bool anything_left = false;
    for (std::uint8_t& component : working_palette) {
        if (component <= FADE_STEP) {
            component = 0;
        } else {
            component = static_cast<std::uint8_t>(component - FADE_STEP);
            anything_left = true;
        }
    }
    return anything_left;
}

}  // namespace vosk
