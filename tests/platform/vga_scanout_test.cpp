// The scan-out: chained and planar address generation, start address and panning latched at
// retrace, the line-compare split, the row scan counter, blanking, the attribute path and the DAC.
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/vga.h"
#include "tests/platform/vga_test_util.h"

namespace {

using platform::Frame;
using platform::Vga;
using namespace vga_test;

// Planar mode with 84-byte rows, a DAC that names each index, and one marker byte to look for.
class PlanarScanOut : public testing::Test {
  protected:
    void SetUp() override {
        enter_unchained_mode(vga);
        write_indexed(vga, kCrtc, 0x13, 42);
        load_index_ramp(vga);
    }
    void set_start(std::uint16_t start) {
        write_indexed(vga, kCrtc, 0x0C, static_cast<std::uint8_t>(start >> 8));
        write_indexed(vga, kCrtc, 0x0D, static_cast<std::uint8_t>(start & 0xFF));
    }
    void put(int plane, std::uint16_t address, std::uint8_t value) {
        write_indexed(vga, kSequencer, 0x02, static_cast<std::uint8_t>(1 << plane));
        vga.write_memory(address, value);
    }
    // Split at scan line 375: overflow bit 4 is line compare bit 8, max scan line bit 6 bit 9.
    void split_at_375() {
        write_indexed(vga, kCrtc, 0x09, 0x01);
        write_indexed(vga, kCrtc, 0x07, 0x1F);
        write_indexed(vga, kCrtc, 0x18, 0x77);
    }
    Vga vga;
};

struct Pixel {
    int x, y;
    int plane;
    std::uint16_t address;
};

struct LayoutCase {
    const char* name;
    std::uint16_t start;
    std::uint8_t panning;
    Pixel pixel;
};

void PrintTo(const LayoutCase& c, std::ostream* os) {
    *os << c.name;
}

class PlanarLayout : public PlanarScanOut, public testing::WithParamInterface<LayoutCase> {};

// Each byte address holds four pixels, one per plane; panning counts half pixels.
TEST_P(PlanarLayout, ScreenPixelComesFromItsPlaneAndAddress) {
    const LayoutCase& c = GetParam();
    set_start(c.start);
    write_attribute(vga, 0x13, c.panning);
    put(c.pixel.plane, c.pixel.address, 0xC7);
    const Frame frame = compose_now(vga);
    EXPECT_EQ(ramp_index_at(frame, c.pixel.x, c.pixel.y), 0xC7);
    EXPECT_EQ(ramp_index_at(frame, c.pixel.x == 0 ? 1 : 0, c.pixel.y), 0x00);
}

INSTANTIATE_TEST_SUITE_P(
    Vga, PlanarLayout,
    testing::Values(LayoutCase{"Origin", 0, 0, {0, 0, 0, 0}},
                    LayoutCase{"FourthPixelIsPlane3", 0, 0, {3, 0, 3, 0}},
                    LayoutCase{"FifthPixelIsTheNextAddress", 0, 0, {4, 0, 0, 1}},
                    LayoutCase{"RowsAre84BytesApart", 0, 0, {0, 1, 0, 84}},
                    LayoutCase{"StartAddress", 0x0541, 0, {0, 0, 0, 0x0541}},
                    LayoutCase{"Panning2ShiftsOnePixel", 0x0541, 2, {0, 0, 1, 0x0541}},
                    LayoutCase{"Panning6ShiftsThreePixels", 0x0541, 6, {1, 0, 0, 0x0542}},
                    LayoutCase{"PanningReadsPastTheEightiethByte", 0, 6, {319, 0, 2, 80}},
                    LayoutCase{"BottomRow", 0x0541, 0, {5, 199, 1, 0x0541 + 199 * 84 + 1}}),
    [](const testing::TestParamInfo<LayoutCase>& info) { return info.param.name; });

TEST_F(PlanarScanOut, StartAddressAndPanningTakeEffectAtTheNextRetraceLatch) {
    put(0, 0x0000, 0x10);
    put(1, 0x0100, 0x20);
    vga.latch_display_start();
    set_start(0x0100);
    write_attribute(vga, 0x13, 2);
    Frame frame;
    vga.compose(frame);
    EXPECT_EQ(ramp_index_at(frame, 0, 0), 0x10);
    vga.latch_display_start();
    vga.compose(frame);
    EXPECT_EQ(ramp_index_at(frame, 0, 0), 0x20);
}

struct SplitCase {
    const char* name;
    bool compatibility;
    Pixel pixel;
};

void PrintTo(const SplitCase& c, std::ostream* os) {
    *os << c.name;
}

class LineCompareSplit : public PlanarScanOut, public testing::WithParamInterface<SplitCase> {};

// Start 1000h panned by 2 pixels; from scan line 376 (row 188) the display restarts at 0.
TEST_P(LineCompareSplit, RowsBelowTheSplitShowAddressZeroPannedOnlyWithoutCompatibility) {
    const SplitCase& c = GetParam();
    set_start(0x1000);
    write_attribute(vga, 0x13, 4);
    if (c.compatibility) write_attribute(vga, 0x10, 0x61);
    split_at_375();
    put(c.pixel.plane, c.pixel.address, 0x5E);
    const Frame frame = compose_now(vga);
    EXPECT_EQ(ramp_index_at(frame, c.pixel.x, c.pixel.y), 0x5E);
}

INSTANTIATE_TEST_SUITE_P(
    Vga, LineCompareSplit,
    testing::Values(SplitCase{"LastRowAboveTheSplit", true, {0, 187, 2, 0x1000 + 187 * 84}},
                    SplitCase{"FirstSplitRowUnpanned", true, {0, 188, 0, 0}},
                    SplitCase{"LastSplitRowUnpanned", true, {4, 199, 0, 11 * 84 + 1}},
                    SplitCase{"FirstSplitRowPanned", false, {0, 188, 2, 0}},
                    SplitCase{"LastSplitRowPanned", false, {2, 199, 0, 11 * 84 + 1}}),
    [](const testing::TestParamInfo<SplitCase>& info) { return info.param.name; });

// With all ten bits of line compare set (the mode 13h value) nothing splits; clear bits 8 and 9
// and the split comes at scan line 255, half-way down pixel row 127.
TEST_F(PlanarScanOut, LineCompareUsesItsOverflowAndMaximumScanLineBits) {
    put(0, 128 * 84, 0x44);
    put(0, 0, 0x55);
    EXPECT_EQ(ramp_index_at(compose_now(vga), 0, 128), 0x44);
    write_indexed(vga, kCrtc, 0x09, 0x01);  // bit 9 clear
    write_indexed(vga, kCrtc, 0x11, 0x0E);  // unprotect the overflow register
    write_indexed(vga, kCrtc, 0x07, 0x0F);  // bit 8 clear
    const Frame frame = compose_now(vga);
    EXPECT_EQ(ramp_index_at(frame, 0, 127), 0x00);
    EXPECT_EQ(ramp_index_at(frame, 0, 128), 0x55);
}

struct ScanCase {
    const char* name;
    std::uint8_t max_scan_line;
    int frame_row;
    int memory_row;
};

void PrintTo(const ScanCase& c, std::ostream* os) {
    *os << c.name;
}

class RowScanCounter : public PlanarScanOut, public testing::WithParamInterface<ScanCase> {};

// A frame row is a pair of the 400 scan lines; which memory row it shows depends on how many
// scan lines each memory row lasts.
TEST_P(RowScanCounter, MemoryRowFollowsScanLinesPerRowAndDoubleScan) {
    const ScanCase& c = GetParam();
    write_indexed(vga, kCrtc, 0x09, static_cast<std::uint8_t>(c.max_scan_line | 0x40));
    put(0, static_cast<std::uint16_t>(c.memory_row * 84), 0x99);
    EXPECT_EQ(ramp_index_at(compose_now(vga), 0, c.frame_row), 0x99);
}

INSTANTIATE_TEST_SUITE_P(Vga, RowScanCounter,
                         testing::Values(ScanCase{"TwoScanLinesPerRow", 0x01, 10, 10},
                                         ScanCase{"DoubleScanBit", 0x80, 10, 10},
                                         ScanCase{"OneScanLinePerRow", 0x00, 10, 21},
                                         ScanCase{"FourScanLinesPerRow", 0x03, 10, 5},
                                         ScanCase{"DoubleScanOfTwoLineRows", 0x81, 10, 5}),
                         [](const testing::TestParamInfo<ScanCase>& info) {
                             return info.param.name;
                         });

// The chained mode's doubleword addressing reads back what chain-4 wrote, past the point where
// the address counter's bit 12 rotates into the plane address.
TEST(ChainedScanOut, Mode13hShowsEachByteAtItsRowMajorPixel) {
    Vga vga;
    vga.set_mode(0x13);
    load_index_ramp(vga);
    const struct {
        int x, y;
        std::uint8_t value;
    } pixels[] = {{0, 0, 1}, {1, 0, 2},     {3, 0, 3},    {4, 0, 4},    {319, 0, 5},
                  {0, 1, 6}, {160, 100, 7}, {255, 51, 8}, {256, 51, 9}, {319, 199, 10}};
    for (const auto& p : pixels)
        vga.write_memory(static_cast<std::uint16_t>(p.y * 320 + p.x), p.value);
    const Frame frame = compose_now(vga);
    for (const auto& p : pixels)
        EXPECT_EQ(ramp_index_at(frame, p.x, p.y), p.value) << p.x << "," << p.y;
    EXPECT_EQ(ramp_index_at(frame, 2, 0), 0);
}

TEST(Blanking, PaletteAddressSourceClearShowsTheBorderColourUntilSetAgain) {
    Vga vga;
    vga.set_mode(0x13);
    vga.write_memory(0, 0x0F);
    write_attribute(vga, 0x11, 0x04);  // overscan colour 4 (dark red in the BIOS palette)
    vga.read_input_status(false, false);
    vga.write_port(kAttribute, 0x10);  // index without the palette address source bit
    Frame frame = compose_now(vga);
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{319, 199}}) {
        EXPECT_EQ(frame.rgb(x, y)[0], 0xAA);
        EXPECT_EQ(frame.rgb(x, y)[1], 0x00);
    }
    vga.read_input_status(false, false);
    vga.write_port(kAttribute, 0x33);
    frame = compose_now(vga);
    EXPECT_EQ(frame.rgb(0, 0)[1], 0xFF);  // colour 15, white
    EXPECT_EQ(frame.rgb(1, 0)[0], 0x00);
}

TEST(Blanking, TextModeAndTheScreenOffBitShowBlack) {
    Vga vga;
    vga.set_mode(0x13);
    for (std::uint16_t i = 0; i < 64000; ++i) vga.write_memory(i, 15);
    write_indexed(vga, kSequencer, 0x01, 0x21);
    EXPECT_EQ(compose_now(vga).rgb(100, 100)[0], 0);
    vga.set_mode(3);
    EXPECT_EQ(compose_now(vga).rgb(100, 100)[0], 0);
}

// The planar 16-colour serializer is not modelled: a frame from it would be wrong, not blank.
TEST(ScanOut, SixteenColourShiftModeFailsLoudly) {
    Vga vga;
    vga.set_mode(0x13);
    write_indexed(vga, kGraphics, 0x05, 0x00);
    platform::Frame frame;
    EXPECT_THROW(vga.compose(frame), std::logic_error);
}

struct DacCase {
    std::uint8_t six_bit;
    std::uint8_t eight_bit;
};

void PrintTo(const DacCase& c, std::ostream* os) {
    *os << "v = " << int{c.six_bit};
}

class DacExpansion : public testing::TestWithParam<DacCase> {};

TEST_P(DacExpansion, SixBitComponentBecomesValueTimesFourPlusItsTopBits) {
    Vga vga;
    vga.set_mode(0x13);
    vga.write_port(0x3C8, 0);
    for (int i = 0; i < 3; ++i) vga.write_port(0x3C9, GetParam().six_bit);
    const Frame frame = compose_now(vga);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(frame.rgb(0, 0)[c], GetParam().eight_bit);
}

INSTANTIATE_TEST_SUITE_P(Vga, DacExpansion,
                         testing::Values(DacCase{0x00, 0x00}, DacCase{0x01, 0x04},
                                         DacCase{0x10, 0x41}, DacCase{0x2A, 0xAA},
                                         DacCase{0x3F, 0xFF}));

TEST(ColourPath, PelMaskAndAttributePaletteChooseTheDacEntry) {
    Vga vga;
    vga.set_mode(0x13);
    load_index_ramp(vga);
    vga.write_memory(0, 0x35);
    vga.write_memory(1, 0x11);
    vga.write_port(0x3C6, 0x0F);
    Frame frame = compose_now(vga);
    EXPECT_EQ(ramp_index_at(frame, 0, 0), 0x05);
    vga.write_port(0x3C6, 0xFF);
    // 8-bit colour passes each nibble through the palette registers.
    write_attribute(vga, 0x01, 0x0A);
    frame = compose_now(vga);
    EXPECT_EQ(ramp_index_at(frame, 0, 0), 0x35);
    EXPECT_EQ(ramp_index_at(frame, 1, 0), 0xAA);
}

}  // namespace
