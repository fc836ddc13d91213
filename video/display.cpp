#include "video/display.h"

#include <array>

#include "video/vga_ports.h"

namespace vosk {

namespace {

constexpr std::uint16_t VIDEO_SEGMENT = 0xA000;

struct PortWrite {
    std::uint16_t port;
    std::uint8_t value;
};

// Mode 13h chains the four planes so that every address is one pixel. Turning chain-4 and
// odd/even off and the CRTC to byte addressing gives each address four pixels, one per plane,
// and the whole 256 KB to work with; the timing and the double-scanned 400 lines stay as they are.
constexpr std::array<PortWrite, 6> UNCHAIN_WRITES = {{
    {vga::SEQUENCER_INDEX, vga::SEQ_MEMORY_MODE},
    {vga::SEQUENCER_DATA, 0x06},  // chain-4 off, odd/even off, extended memory on
    {vga::CRTC_INDEX, vga::CRTC_UNDERLINE},
    {vga::CRTC_DATA, 0x00},  // doubleword addressing off
    {vga::CRTC_INDEX, vga::CRTC_MODE_CONTROL},
    {vga::CRTC_DATA, 0xE3},  // byte addressing
}};

constexpr std::uint8_t LINE_COMPARE_BIT_9 = 0x40;  // in Maximum Scan Line
constexpr std::uint8_t LINE_COMPARE_BIT_8 = 0x10;  // in Overflow
// Scan line 375 of 400: the split comes after pixel row 187, leaving 12 rows for the status bar.
constexpr std::uint8_t LINE_COMPARE_LOW = 0x77;
constexpr std::uint8_t PANNING_COMPATIBILITY = 0x20;  // Attribute Mode Control bit 5

// The CRTC registers are read back through the data port, so single bits can be changed.
void modify_crtc(std::uint8_t index, std::uint8_t clear_bits, std::uint8_t set_bits) {
    hw::outp(vga::CRTC_INDEX, index);
    const std::uint8_t value = hw::inp(vga::CRTC_DATA);
    hw::outp(vga::CRTC_INDEX, index);
    hw::outp(vga::CRTC_DATA, static_cast<std::uint8_t>((value & ~clear_bits) | set_bits));
}

}  // namespace

void set_video_mode(std::uint8_t mode) {
    hw::bios_set_video_mode(mode);
}

void unchain_vga() {
    for (const PortWrite& write : UNCHAIN_WRITES) hw::outp(write.port, write.value);
}

void init_video_layout() {
    screen_stride = SCREEN_STRIDE;
    vram = {VIDEO_SEGMENT, 0};
    show_page = PAGE_A_OFFSET;
    draw_page = PAGE_B_OFFSET;
    tile_cache_base = TILE_CACHE_OFFSET;

    vga::write_register(vga::SEQUENCER_INDEX, vga::SEQ_MAP_MASK, vga::ALL_PLANES);
    vga::fill_video_bytes(STATUS_AREA_OFFSET, 0, STATUS_ROWS * SCREEN_STRIDE);
    vga::fill_video_bytes(show_page, 0, PAGE_BYTES);
    vga::fill_video_bytes(draw_page, 0, PAGE_BYTES);
    vga::fill_video_bytes(tile_cache_base, 0, PAGE_BYTES);

    // The Offset register counts in words even in byte mode: 42 makes each row 84 bytes.
    vga::write_register(vga::CRTC_INDEX, vga::CRTC_OFFSET,
                        static_cast<std::uint8_t>(screen_stride / 2));

    // Panning compatibility keeps the split-screen rows still while the page above them pans.
    // The index is written without the palette address source bit, so the screen stays blank
    // until write_display_start sets it again: nothing drawn before the first flip is seen.
    hw::inp(vga::INPUT_STATUS_1);
    hw::outp(vga::ATTRIBUTE_PORT, vga::ATTR_MODE_CONTROL);
    const std::uint8_t mode_control = hw::inp(vga::ATTRIBUTE_READ);
    hw::inp(vga::INPUT_STATUS_1);
    hw::outp(vga::ATTRIBUTE_PORT, vga::ATTR_MODE_CONTROL);
    hw::outp(vga::ATTRIBUTE_PORT, static_cast<std::uint8_t>(mode_control | PANNING_COMPATIBILITY));
}

// When the scan line counter reaches the line compare value the CRTC restarts at address 0,
// where the status area lives, and ignores the panning there.
void enable_split_screen() {
    modify_crtc(vga::CRTC_MAX_SCAN_LINE, LINE_COMPARE_BIT_9, 0);
    modify_crtc(vga::CRTC_OVERFLOW, 0, LINE_COMPARE_BIT_8);
    vga::write_register(vga::CRTC_INDEX, vga::CRTC_LINE_COMPARE, LINE_COMPARE_LOW);
}

void flip_pages(std::int16_t pan_x, std::int16_t pan_y) {
    const std::uint16_t shown = draw_page;
    draw_page = show_page;
    show_page = shown;
    display_start = static_cast<std::uint16_t>(show_page + pan_y * screen_stride + (pan_x >> 2));
    // Prepared as index/value words so that showing the page costs two word outs.
    start_high_cmd = static_cast<std::uint16_t>((display_start & 0xFF00) | vga::CRTC_START_HIGH);
    start_low_cmd = static_cast<std::uint16_t>(((display_start & 0xFF) << 8) | vga::CRTC_START_LOW);
}

void write_display_start(std::int16_t pan_x) {
    hw::outpw(vga::CRTC_INDEX, start_high_cmd);
    hw::outpw(vga::CRTC_INDEX, start_low_cmd);
    hw::inp(vga::INPUT_STATUS_1);
    hw::outp(vga::ATTRIBUTE_PORT, vga::ATTR_PIXEL_PANNING | vga::PALETTE_ADDRESS_SOURCE);
    // In 256-colour modes the panning register counts half pixels.
    hw::outp(vga::ATTRIBUTE_PORT, static_cast<std::uint8_t>((pan_x % 4) * 2));
}

void wait_retrace_end() {
    while ((hw::inp(vga::INPUT_STATUS_1) & vga::VERTICAL_RETRACE) != 0) {
    }
}

void wait_retrace_start() {
    while ((hw::inp(vga::INPUT_STATUS_1) & vga::VERTICAL_RETRACE) == 0) {
    }
}

}  // namespace vosk
