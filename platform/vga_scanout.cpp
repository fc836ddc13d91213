// The scan-out: what the CRTC, the attribute controller and the DAC make of video memory for one
// frame, composed at the start of vertical retrace as the beam would have drawn it.
#include <stdexcept>

#include "platform/display_timeline.h"
#include "platform/vga.h"
#include "platform/vga_registers.h"

namespace platform {

using namespace vga;

namespace {

using Rgb = std::array<std::uint8_t, 3>;
using ColourTable = std::array<Rgb, 256>;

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
            const int y = line / kScanLinesPerFrameRow;
            for (int x = 0; x < Frame::kWidth; ++x) {
                const int dot = x + pixel_shift;
                const auto counter =
                    static_cast<std::uint16_t>(row_start + dot / kPixelsPerCharacter);
                const std::uint8_t pixel =
                    planes_[dot % kPixelsPerCharacter][memory_address(counter, geometry)];
                const Rgb& rgb = colours[pixel];
                std::copy(rgb.begin(), rgb.end(), out.pixel(x, y));
            }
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

}  // namespace platform
