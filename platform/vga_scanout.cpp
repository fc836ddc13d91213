// The scan-out: what the CRTC, the attribute controller and the DAC make of video memory for one
// frame, composed at the start of vertical retrace as the beam would have drawn it.
#include <algorithm>
#include <cstring>
#include <span>
#include <stdexcept>

#include "platform/display_timeline.h"
#include "platform/vga.h"
#include "platform/vga_registers.h"

namespace platform {

using namespace vga;

namespace {

using Memory = std::span<const MemoryWord>;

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

std::uint8_t expand(std::uint8_t six_bit) {
    return static_cast<std::uint8_t>((six_bit << 2) | (six_bit >> 4));
}

std::uint32_t dac_colour(const Vga& vga, std::uint8_t index) {
    const std::array<std::uint8_t, 3> entry = vga.dac_entry(index & vga.dac_pel_mask());
    return Frame::pack(expand(entry[0]), expand(entry[1]), expand(entry[2]));
}

// 8-bit colour: the attribute controller passes each pixel as two nibbles through its palette
// registers (after Colour Plane Enable) and joins the low four bits of both results.
std::uint8_t attribute_colour(const Vga& vga, std::uint8_t pixel) {
    const std::uint8_t planes = vga.attribute(kAttrColourPlaneEnable) & 0x0F;
    const std::uint8_t high = vga.attribute((pixel >> 4) & planes) & 0x0F;
    const std::uint8_t low = vga.attribute(pixel & planes) & 0x0F;
    return static_cast<std::uint8_t>((high << 4) | low);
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

// A row of the frame is written only where it differs, so that the frame says which rows are new.
class FrameWriter {
  public:
    explicit FrameWriter(Frame& out) : out_(out) {}
    ~FrameWriter() {
        if (any_) ++out_.version;
    }
    FrameWriter(const FrameWriter&) = delete;
    FrameWriter& operator=(const FrameWriter&) = delete;

    void put_row(int y, const std::uint32_t* row) {
        std::uint32_t* target = &out_.pixels[static_cast<std::size_t>(y) * Frame::kWidth];
        const bool changed = std::memcmp(target, row, kRowBytes) != 0;
        if (changed) std::memcpy(target, row, kRowBytes);
        out_.row_changed[y] = changed;
        any_ = any_ || changed;
    }
    void fill(std::uint32_t colour) {
        std::array<std::uint32_t, Frame::kWidth> row;
        row.fill(colour);
        for (int y = 0; y < Frame::kHeight; ++y) put_row(y, row.data());
    }

  private:
    static constexpr std::size_t kRowBytes = Frame::kWidth * sizeof(std::uint32_t);
    Frame& out_;
    bool any_ = false;
};

// The characters (address-counter steps) one row reads: 80 for 320 pixels and one more for the
// up to three pixels that panning shifts in.
constexpr int kCharactersPerRow = Frame::kWidth / kPixelsPerCharacter + 1;
using DotRow = std::array<std::uint32_t, kCharactersPerRow * kPixelsPerCharacter>;

// One row: four pixels, one from each plane, per address-counter step; the row shows the 320
// dots from the panning shift on.
void draw_row(Memory memory, DotRow& dots, std::uint16_t row_start, const CrtcGeometry& geometry,
              const std::array<std::uint32_t, 256>& colours) {
    for (int c = 0; c < kCharactersPerRow; ++c) {
        const auto counter = static_cast<std::uint16_t>(row_start + c);
        // Byte addressing, the planar modes' own, needs no address multiplexing.
        const std::uint16_t address =
            geometry.address_shift == 0 ? counter : memory_address(counter, geometry);
        std::uint32_t* out = &dots[static_cast<std::size_t>(c) * kPixelsPerCharacter];
        const std::array<std::uint8_t, 4>& planes = memory[address];
        out[0] = colours[planes[0]];
        out[1] = colours[planes[1]];
        out[2] = colours[planes[2]];
        out[3] = colours[planes[3]];
    }
}

}  // namespace

void Vga::latch_display_start() {
    const auto start =
        static_cast<std::uint16_t>((state_.crtc[kCrtcStartHigh] << 8) | state_.crtc[kCrtcStartLow]);
    const std::uint8_t panning = state_.attribute[kAttrPanning];
    if (start != state_.latched_start || panning != state_.latched_panning)
        note_display_change(false);
    state_.latched_start = start;
    state_.latched_panning = panning;
}

// The 400 scan lines in order, with the CRTC's counters: the row scan counter repeats each row
// of memory for the scan lines of a character row, and the scan line that matches Line Compare
// sends the next one back to address 0 (and to no panning if the compatibility bit asks for it).
// Each frame row is a pair of scan lines and shows the second of them, so that a split on an even
// scan line shows from the row it begins in.
void Vga::compose(Frame& out) const {
    FrameWriter writer(out);
    if ((state_.attribute[kAttrModeControl] & kGraphicsMode) == 0 ||
        (state_.sequencer[kSeqClockingMode] & kScreenOff)) {
        writer.fill(Frame::pack(0, 0, 0));  // text mode is not drawn here; screen off is black
        return;
    }
    if ((state_.attribute_index & kPaletteAddressSource) == 0) {
        // The palette belongs to the CPU: the display shows the border colour.
        writer.fill(dac_colour(*this, state_.attribute[kAttrOverscan]));
        return;
    }
    require_modelled_scan_out(*this);

    const CrtcGeometry geometry = crtc_geometry(*this);
    const std::array<std::uint32_t, 256>& colours = colour_table();
    const bool compatibility_panning =
        (state_.attribute[kAttrModeControl] & kPanningCompatibility) != 0;
    // In 256-colour modes the panning register counts half pixels.
    int pixel_shift = (state_.latched_panning & 0x07) >> 1;
    std::uint16_t row_start = state_.latched_start;
    int row_scan = 0;
    int repeat = 0;
    DotRow dots;
    for (int line = 0; line < kScanLines; ++line) {
        if (line % kScanLinesPerFrameRow == kScanLinesPerFrameRow - 1) {
            draw_row(state_.memory, dots, row_start, geometry, colours);
            writer.put_row(line / kScanLinesPerFrameRow, &dots[pixel_shift]);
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

const std::array<std::uint32_t, 256>& Vga::colour_table() const {
    if (colours_changed_) {
        for (int pixel = 0; pixel < 256; ++pixel) {
            colours_[pixel] =
                dac_colour(*this, attribute_colour(*this, static_cast<std::uint8_t>(pixel)));
        }
        colours_changed_ = false;
    }
    return colours_;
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
    if (overlaps(state_.latched_start, static_cast<std::uint32_t>(span(split)))) return true;
    return split < kScanLines && overlaps(0, static_cast<std::uint32_t>(span(kScanLines - split)));
}

bool Vga::compose_if_changed(Frame& out) {
    if (!display_changed_ && !written_into_display()) return false;
    compose(out);
    display_changed_ = false;
    written_ = false;
    written_low_ = 0xFFFF;
    written_high_ = 0;
    return true;
}

}  // namespace platform
