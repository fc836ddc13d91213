// The register blocks behind their index/data ports, and the BIOS mode set that loads them.
#include <algorithm>
#include <stdexcept>

#include "platform/bios_palette.h"
#include "platform/vga.h"
#include "platform/vga_registers.h"

namespace platform {

using namespace vga;

// What the BIOS mode tables program, register by register.
struct Vga::ModeRegisters {
    std::uint8_t misc_output;
    std::array<std::uint8_t, kSequencerCount> sequencer;
    std::array<std::uint8_t, kCrtcCount> crtc;
    std::array<std::uint8_t, kGraphicsCount> graphics;
    std::array<std::uint8_t, kAttributeCount> attribute;
};

namespace {

constexpr std::uint8_t kFloatingBus = 0xFF;

}  // namespace

// The BIOS sets mode 3 during the power-on self test.
Vga::Vga() {
    set_mode(3);
}

void Vga::load_registers(const ModeRegisters& table) {
    state_.misc_output = table.misc_output;
    state_.sequencer = {};
    state_.crtc = {};
    state_.graphics = {};
    state_.attribute = {};
    std::copy(table.sequencer.begin(), table.sequencer.end(), state_.sequencer.begin());
    std::copy(table.crtc.begin(), table.crtc.end(), state_.crtc.begin());
    std::copy(table.graphics.begin(), table.graphics.end(), state_.graphics.begin());
    std::copy(table.attribute.begin(), table.attribute.end(), state_.attribute.begin());
    // The BIOS leaves the attribute controller displaying, its flip-flop at the index.
    state_.attribute_index = kPaletteAddressSource;
    state_.attribute_flipflop_data = false;
    state_.dac_pel_mask = 0xFF;
}

void Vga::set_mode(std::uint8_t mode) {
    // Mode 3, 80x25 text in the 400-line timing. Its memory window is B8000h, so A000 accesses
    // reach nothing, and the attribute controller is in alphanumeric mode.
    static constexpr ModeRegisters kMode3 = {
        0x67,
        {0x03, 0x00, 0x03, 0x00, 0x02},
        {0x5F, 0x4F, 0x50, 0x82, 0x55, 0x81, 0xBF, 0x1F, 0x00, 0x4F, 0x0D, 0x0E, 0x00,
         0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x1F, 0x96, 0xB9, 0xA3, 0xFF},
        {0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x0E, 0x00, 0xFF},
        {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A,
         0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x0C, 0x00, 0x0F, 0x08, 0x00},
    };

    // Mode 13h, 320x200 in 256 colours: chain-4, doubleword addressing, each row scanned twice.
    static constexpr ModeRegisters kMode13 = {
        0x63,
        {0x03, 0x01, 0x0F, 0x00, 0x0E},
        {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0xBF, 0x1F, 0x00, 0x41, 0x00, 0x00, 0x00,
         0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x40, 0x96, 0xB9, 0xA3, 0xFF},
        {0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x05, 0x0F, 0xFF},
        {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A,
         0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x41, 0x00, 0x0F, 0x00, 0x00},
    };

    switch (mode) {
        case 0x03:
            // Text mode is not drawn by this adapter; the graphics planes are left as they are.
            load_registers(kMode3);
            break;
        case 0x13:
            load_registers(kMode13);
            for (int i = 0; i < 256; ++i) {
                std::copy(kBiosPalette[i].begin(), kBiosPalette[i].end(),
                          state_.dac.begin() + i * 3);
            }
            std::fill(state_.memory.begin(), state_.memory.end(), MemoryWord{});
            written_pages_.set();
            state_.latches = {};
            break;
        default:
            throw std::logic_error("VGA: BIOS video mode " + hex_byte(mode) +
                                   " is not modelled (only 03h and 13h are)");
    }
    state_.mode = mode;
    note_display_change(true);  // the memory was cleared behind the write tracking's back
    decode_memory_paths();
    state_.dac_write_index = 0;
    state_.dac_read_index = 0;
    state_.dac_write_component = 0;
    state_.dac_read_component = 0;
    state_.dac_reading = false;
}

// --- ports ---------------------------------------------------------------------------------------

std::uint8_t Vga::read_port(std::uint16_t port) {
    switch (port) {
        case kAttributePort:
            return state_.attribute_index;
        case kAttributeReadPort:
            return state_.attribute[state_.attribute_index & kAttributeIndexMask];
        case kSequencerIndex:
            return state_.sequencer_index;
        case kSequencerData:
            return state_.sequencer[state_.sequencer_index];
        case kDacPelMask:
            return state_.dac_pel_mask;
        case kDacReadIndex:
            return state_.dac_reading ? 0x03 : 0x00;
        case kDacWriteIndex:
            return state_.dac_write_index;
        case kDacData:
            return read_dac_data();
        case kFeatureControlRead:
            return 0x00;
        case kMiscOutputRead:
            return state_.misc_output;
        case kGraphicsIndex:
            return state_.graphics_index;
        case kGraphicsData:
            return state_.graphics[state_.graphics_index];
        case kCrtcIndex:
            return state_.crtc_index;
        case kCrtcData:
            return state_.crtc[state_.crtc_index];
        default:
            return kFloatingBus;
    }
}

void Vga::write_port(std::uint16_t port, std::uint8_t value) {
    switch (port) {
        case kAttributePort:
            write_attribute_controller(value);
            break;
        case kMiscOutputWrite:
            if (state_.misc_output != value) note_display_change(false);
            state_.misc_output = value;
            break;
        case kSequencerIndex:
            state_.sequencer_index = value & 0x07;
            break;
        case kSequencerData:
            write_sequencer(value);
            break;
        case kDacPelMask:
            if (state_.dac_pel_mask != value) note_display_change(true);
            state_.dac_pel_mask = value;
            break;
        case kDacReadIndex:
            state_.dac_read_index = value;
            state_.dac_read_component = 0;
            state_.dac_reading = true;
            break;
        case kDacWriteIndex:
            state_.dac_write_index = value;
            state_.dac_write_component = 0;
            state_.dac_reading = false;
            break;
        case kDacData:
            write_dac_data(value);
            break;
        case kGraphicsIndex:
            state_.graphics_index = value & 0x0F;
            break;
        case kGraphicsData:
            write_graphics_controller(value);
            break;
        case kCrtcIndex:
            state_.crtc_index = value & 0x1F;
            break;
        case kCrtcData:
            write_crtc(value);
            break;
        default:
            break;  // 3C1h and 3C3h take no writes here
    }
}

// Map Mask and Memory Mode set up the memory path; Clocking Mode's screen-off bit shows.
void Vga::write_sequencer(std::uint8_t value) {
    if (state_.sequencer_index >= kSequencerCount ||
        state_.sequencer[state_.sequencer_index] == value)
        return;
    state_.sequencer[state_.sequencer_index] = value;
    if (state_.sequencer_index == kSeqClockingMode) note_display_change(false);
    if (state_.sequencer_index == kSeqMapMask || state_.sequencer_index == kSeqMemoryMode)
        decode_memory_paths();
}

// Every graphics controller register but Color Compare and Color Don't Care, which serve only the
// read mode that is not modelled, sets up the memory path; the Mode register's 256-colour shift
// also shows.
void Vga::write_graphics_controller(std::uint8_t value) {
    if (state_.graphics_index >= kGraphicsCount || state_.graphics[state_.graphics_index] == value)
        return;
    state_.graphics[state_.graphics_index] = value;
    if (state_.graphics_index == kGcMode) note_display_change(false);
    if (state_.graphics_index != kGcColourCompare && state_.graphics_index != kGcColourDontCare)
        decode_memory_paths();
}

// Bit 7 of Vertical Retrace End write-protects the horizontal timing and the overflow register,
// all but the overflow's line compare bit 8, so that split-screen code still works under it.
// The start address shows only once latched, so writing it changes nothing on screen yet.
void Vga::write_crtc(std::uint8_t value) {
    if (state_.crtc_index >= kCrtcCount) return;
    const bool protected_register = state_.crtc_index <= kLastProtectedCrtc &&
                                    (state_.crtc[kCrtcVerticalRetraceEnd] & kProtectRegisters) != 0;
    std::uint8_t& reg = state_.crtc[state_.crtc_index];
    const std::uint8_t before = reg;
    if (!protected_register) {
        reg = value;
    } else if (state_.crtc_index == kCrtcOverflow) {
        reg = static_cast<std::uint8_t>((reg & ~kLineCompareBit8) | (value & kLineCompareBit8));
    }
    const bool start_address =
        state_.crtc_index == kCrtcStartHigh || state_.crtc_index == kCrtcStartLow;
    if (reg != before && !start_address) note_display_change(false);
}

// One port for index and data: a flip-flop decides which a write is. The index byte also carries
// the palette address source bit, which hands the palette to the display when set.
void Vga::write_attribute_controller(std::uint8_t value) {
    if (!state_.attribute_flipflop_data) {
        const auto index =
            static_cast<std::uint8_t>(value & (kAttributeIndexMask | kPaletteAddressSource));
        if ((index ^ state_.attribute_index) & kPaletteAddressSource) note_display_change(false);
        state_.attribute_index = index;
    } else {
        const int index = state_.attribute_index & kAttributeIndexMask;
        if (index < kAttributeCount && state_.attribute[index] != value) {
            note_display_change(index < kPaletteRegisters || index == kAttrColourPlaneEnable);
            state_.attribute[index] = value;
        }
    }
    state_.attribute_flipflop_data = !state_.attribute_flipflop_data;
}

std::uint8_t Vga::read_input_status(bool vertical_retrace, bool display_disabled) {
    state_.attribute_flipflop_data = false;
    return static_cast<std::uint8_t>((vertical_retrace ? kStatusVerticalRetrace : 0) |
                                     (display_disabled ? kStatusDisplayDisabled : 0));
}

}  // namespace platform
