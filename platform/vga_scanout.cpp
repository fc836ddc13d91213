// The scan-out: what the CRTC, the attribute controller and the DAC make of video memory for one
// frame, composed at the start of vertical retrace as the beam would have drawn it.
#include <algorithm>
#include <stdexcept>

#include "platform/display_timeline.h"
#include "platform/vga.h"
#include "platform/vga_registers.h"

namespace platform {

using namespace vga;

namespace {

using Rgb = std::array<std::uint8_t, 3>;
using ColourTable = std::array<Rgb, 256>;
using Planes = std::array<std::array<std::uint8_t, 65536>, 4>;

constexpr int kScanLines = static_cast<int>(timeline::kActiveLines);
constexpr int kScanLinesPerFrameRow = kScanLines / Frame::kHeight;
constexpr int kPixelsPerCharacter = 4;  // 256-colour shift mode: one byte from each plane

// The CRTC's address generation for the rows of one frame.
struct CrtcGeometry {
    int address_shift;     // 0 byte, 1 word, 2 doubleword addressing
    bool word_wrap_at_15;  // word mode: the bit rotated into address bit 0
    std::uint16_t row_pitch;
    int scan_lines_per_row;
    int repeats_per_scan_line;  // double scan draws every scan line of the row counter twice
    int line_compare;
};

CrtcGeometry crtc_geometry(const Vga& vga) {
    const std::uint8_t max_scan_line = vga.crtc(kCrtcMaxScanLine);
    CrtcGeometry g{};
    if ((vga.crtc(kCrtcUnderline) & kDoublewordMode) != 0) {
        g.address_shift = 2;
    } else {
        g.address_shift = (vga.crtc(kCrtcModeControl) & kByteMode) != 0 ? 0 : 1;
    }
    g.word_wrap_at_15 = (vga.crtc(kCrtcModeControl) & kWordWrapAt15) != 0;
    // The Offset register counts in pairs of address-counter steps.
    g.row_pitch = static_cast<std::uint16_t>(vga.crtc(kCrtcOffset) * 2);
    g.scan_lines_per_row = (max_scan_line & kScanLinesMask) + 1;
    g.repeats_per_scan_line = (max_scan_line & kDoubleScan) != 0 ? 2 : 1;
    g.line_compare = vga.crtc(kCrtcLineCompare) |
                     ((vga.crtc(kCrtcOverflow) & kLineCompareBit8) != 0 ? 0x100 : 0) |
                     ((max_scan_line & kLineCompareBit9) != 0 ? 0x200 : 0);
    return g;
}

// The plane address for an address-counter value. Word and doubleword modes shift the counter
// up and rotate its top bits into the freed low ones, as the CRTC's address multiplexer does.
std::uint16_t memory_address(std::uint16_t counter, const CrtcGeometry& g) {
    switch (g.address_shift) {
        case 1:
            return static_cast<std::uint16_t>((counter << 1) |
                                              ((counter >> (g.word_wrap_at_15 ? 15 : 13)) & 1));
        case 2:
            return static_cast<std::uint16_t>((counter << 2) | ((counter >> 12) & 3));
        default:
            return counter;
    }
}

Rgb expand(const std::array<std::uint8_t, 3>& six_bit) {
    Rgb rgb{};
    for (int c = 0; c < 3; ++c) {
        rgb[c] = static_cast<std::uint8_t>((six_bit[c] << 2) | (six_bit[c] >> 4));
    }
    return rgb;
}

Rgb dac_colour(const Vga& vga, std::uint8_t index) {
    return expand(vga.dac_entry(index & vga.dac_pel_mask()));
}

// 8-bit colour: the attribute controller passes each pixel as two nibbles through its palette
// registers (after Colour Plane Enable) and joins the low four bits of both results.
std::uint8_t attribute_colour(const Vga& vga, std::uint8_t pixel) {
    const std::uint8_t planes = vga.attribute(kAttrColourPlaneEnable) & 0x0F;
    const std::uint8_t high = vga.attribute((pixel >> 4) & planes) & 0x0F;
    const std::uint8_t low = vga.attribute(pixel & planes) & 0x0F;
    return static_cast<std::uint8_t>((high << 4) | low);
}

ColourTable colour_table(const Vga& vga) {
    ColourTable table{};
    for (int pixel = 0; pixel < 256; ++pixel) {
        table[pixel] = dac_colour(vga, attribute_colour(vga, static_cast<std::uint8_t>(pixel)));
    }
    return table;
}

void fill(Frame& out, const Rgb& colour) {
    for (int i = 0; i < Frame::kWidth * Frame::kHeight; ++i) {
        std::copy(colour.begin(), colour.end(), out.rgb.begin() + i * 3);
    }
}

void require_modelled_scan_out(const Vga& vga) {
    if ((vga.graphics(kGcMode) & kShift256) == 0 ||
        (vga.attribute(kAttrModeControl) & kEightBitColour) == 0) {
        throw std::logic_error(
            "VGA scan-out: only 256-colour shift with 8-bit colour is modelled; "
            "GC mode = " +
            hex_byte(vga.graphics(kGcMode)) +
            ", attribute mode control = " + hex_byte(vga.attribute(kAttrModeControl)));
    }
}

// One row of 320 pixels: four pixels (one from each plane) per address-counter step.
void draw_row(const Planes& planes, std::uint8_t* out, std::uint16_t row_start, int pixel_shift,
              const CrtcGeometry& geometry, const ColourTable& colours) {
    for (int x = 0; x < Frame::kWidth; ++x, out += 3) {
        const int dot = x + pixel_shift;
        const auto counter = static_cast<std::uint16_t>(row_start + dot / kPixelsPerCharacter);
        // Byte addressing, the planar modes' own, needs no address multiplexing.
        const std::uint16_t address =
            geometry.address_shift == 0 ? counter : memory_address(counter, geometry);
        const Rgb& rgb = colours[planes[dot % kPixelsPerCharacter][address]];
        out[0] = rgb[0];
        out[1] = rgb[1];
        out[2] = rgb[2];
    }
}

}  // namespace

void Vga::latch_display_start() {
    latched_start_ =
        static_cast<std::uint16_t>((crtc_[kCrtcStartHigh] << 8) | crtc_[kCrtcStartLow]);
    latched_panning_ = attr_[kAttrPanning];
}

// The 400 scan lines in order, with the CRTC's counters: the row scan counter repeats each row
// of memory for the scan lines of a character row, and the scan line that matches Line Compare
// sends the next one back to address 0 (and to no panning if the compatibility bit asks for it).
// Each frame row is a pair of scan lines and shows the second of them, so that a split on an even
// scan line shows from the row it begins in.
void Vga::compose(Frame& out) const {
    if ((attr_[kAttrModeControl] & kGraphicsMode) == 0 || (seq_[kSeqClockingMode] & kScreenOff)) {
        fill(out, Rgb{});  // text mode is not drawn here; the screen-off bit blanks to black
        return;
    }
    if ((attr_index_ & kPaletteAddressSource) == 0) {
        // The palette belongs to the CPU: the display shows the border colour.
        fill(out, dac_colour(*this, attr_[kAttrOverscan]));
        return;
    }
    require_modelled_scan_out(*this);

    const CrtcGeometry geometry = crtc_geometry(*this);
    const ColourTable colours = colour_table(*this);
    const bool compatibility_panning = (attr_[kAttrModeControl] & kPanningCompatibility) != 0;
    // In 256-colour modes the panning register counts half pixels.
    int pixel_shift = (latched_panning_ & 0x07) >> 1;
    std::uint16_t row_start = latched_start_;
    int row_scan = 0;
    int repeat = 0;
    for (int line = 0; line < kScanLines; ++line) {
        if (line % kScanLinesPerFrameRow == kScanLinesPerFrameRow - 1) {
            draw_row(planes_, out.pixel(0, line / kScanLinesPerFrameRow), row_start, pixel_shift,
                     geometry, colours);
        }
        if (line == geometry.line_compare) {
            row_start = 0;
            row_scan = 0;
            repeat = 0;
            if (compatibility_panning) pixel_shift = 0;
            continue;
        }
        if (++repeat < geometry.repeats_per_scan_line) continue;
        repeat = 0;
        if (++row_scan < geometry.scan_lines_per_row) continue;
        row_scan = 0;
        row_start = static_cast<std::uint16_t>(row_start + geometry.row_pitch);
    }
}

Vga::DisplayState Vga::display_state() const {
    return {seq_[kSeqClockingMode],
            gc_[kGcMode],
            crtc_,
            attr_,
            static_cast<std::uint8_t>(attr_index_ & kPaletteAddressSource),
            misc_output_,
            dac_pel_mask_,
            latched_panning_,
            latched_start_,
            dac_};
}

// In byte addressing the address counter is the plane address, so the scan-out reads the rows
// from the start address down to the split and, below it, from 0: a write outside both spans
// cannot show. Other addressing modes rotate the counter; there any write counts.
bool Vga::written_into_display() const {
    if (!written_) return false;
    const CrtcGeometry geometry = crtc_geometry(*this);
    if (geometry.address_shift != 0) return true;
    const int lines_per_row = geometry.scan_lines_per_row * geometry.repeats_per_scan_line;
    const int split = std::min(geometry.line_compare + 1, kScanLines);
    // The memory rows that `lines` scan lines step through; the last row is read for 320 pixels
    // plus up to three of panning, 81 bytes.
    auto span = [&](int lines) {
        const int rows = (lines + lines_per_row - 1) / lines_per_row;
        return (rows - 1) * geometry.row_pitch + 81;
    };
    auto overlaps = [&](std::uint32_t begin, std::uint32_t length) {
        for (std::uint32_t a = begin; a < begin + length; a += 65536) {
            const std::uint32_t from = a & 0xFFFF;
            const std::uint32_t to = std::min<std::uint32_t>(from + (begin + length - a), 65536);
            if (written_low_ < to && written_high_ >= from) return true;
        }
        return false;
    };
    if (overlaps(latched_start_, static_cast<std::uint32_t>(span(split)))) return true;
    return split < kScanLines && overlaps(0, static_cast<std::uint32_t>(span(kScanLines - split)));
}

bool Vga::compose_if_changed(Frame& out) {
    const DisplayState state = display_state();
    if (composed_ && state == composed_state_ && !written_into_display()) return false;
    compose(out);
    composed_ = true;
    composed_state_ = state;
    written_ = false;
    written_low_ = 0xFFFF;
    written_high_ = 0;
    return true;
}

}  // namespace platform
