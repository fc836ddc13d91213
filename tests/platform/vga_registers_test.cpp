// The register blocks behind their ports: the mode 13h state the BIOS leaves, the attribute
// controller's flip-flop, the DAC's index and data ports, CRTC write protection, input status 1,
// and the same ports reached through the machine's bus.
#include <gtest/gtest.h>

#include <vector>

#include "platform/bios_palette.h"
#include "platform/pc.h"
#include "platform/vga.h"
#include "tests/platform/vga_test_util.h"

namespace {

using platform::Vga;
using namespace vga_test;
using Bytes = std::vector<std::uint8_t>;

template <typename Read>
Bytes registers(int count, Read read) {
    Bytes values;
    for (int i = 0; i < count; ++i) values.push_back(read(i));
    return values;
}

TEST(Mode13h, LeavesTheRegistersOfARealBios) {
    Vga vga;
    vga.set_mode(0x13);
    EXPECT_EQ(registers(5, [&](int i) { return vga.sequencer(i); }),
              (Bytes{0x03, 0x01, 0x0F, 0x00, 0x0E}));
    EXPECT_EQ(registers(0x19, [&](int i) { return vga.crtc(i); }),
              (Bytes{0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0xBF, 0x1F, 0x00, 0x41, 0x00, 0x00, 0x00,
                     0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x40, 0x96, 0xB9, 0xA3, 0xFF}));
    EXPECT_EQ(registers(9, [&](int i) { return vga.graphics(i); }),
              (Bytes{0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x05, 0x0F, 0xFF}));
    EXPECT_EQ(registers(0x15, [&](int i) { return vga.attribute(i); }),
              (Bytes{0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A,
                     0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x41, 0x00, 0x0F, 0x00, 0x00}));
    EXPECT_EQ(vga.misc_output(), 0x63);
    EXPECT_EQ(vga.attribute_index() & 0x20, 0x20);
    EXPECT_EQ(vga.dac_pel_mask(), 0xFF);
}

TEST(Mode13h, LoadsTheDefaultPaletteAndClearsVideoMemory) {
    Vga vga;
    vga.set_mode(0x13);
    for (std::uint16_t i = 0; i < 0x1000; ++i) vga.write_memory(i, 0xEE);
    vga.write_port(0x3C8, 7);
    vga.write_port(0x3C9, 1);
    vga.write_port(0x3C9, 2);
    vga.write_port(0x3C9, 3);
    vga.set_mode(0x13);
    for (int p = 0; p < 4; ++p) EXPECT_EQ(vga.plane_byte(p, 0x0400), 0);
    vga.write_port(0x3C7, 0);
    for (int i = 0; i < 256; ++i) {
        for (int c = 0; c < 3; ++c) ASSERT_EQ(vga.read_port(0x3C9), platform::kBiosPalette[i][c]);
    }
    // A few entries of the BIOS table itself: the CGA colours, the grey ramp, the hue wheel.
    EXPECT_EQ(vga.dac_entry(1), (std::array<std::uint8_t, 3>{0, 0, 42}));
    EXPECT_EQ(vga.dac_entry(6), (std::array<std::uint8_t, 3>{42, 21, 0}));
    EXPECT_EQ(vga.dac_entry(31), (std::array<std::uint8_t, 3>{63, 63, 63}));
    EXPECT_EQ(vga.dac_entry(40), (std::array<std::uint8_t, 3>{63, 0, 0}));
    EXPECT_EQ(vga.dac_entry(248), (std::array<std::uint8_t, 3>{0, 0, 0}));
}

TEST(Mode3, EndsGraphicsAndLeavesTheA000WindowUnanswered) {
    Vga vga;
    vga.set_mode(0x13);
    vga.write_memory(0x20, 0x12);
    vga.set_mode(3);
    EXPECT_EQ(vga.mode(), 3);
    EXPECT_EQ(vga.attribute(0x10) & 0x01, 0);  // alphanumeric
    vga.write_memory(0x24, 0x34);
    EXPECT_EQ(vga.read_memory(0x20), 0xFF);
    for (int p = 0; p < 4; ++p) EXPECT_EQ(vga.plane_byte(p, 0x24), 0);
}

TEST(AttributeController, WritesAlternateIndexAndDataUntilInputStatusResetsTheFlipFlop) {
    Vga vga;
    vga.set_mode(0x13);
    vga.read_input_status(false, false);
    vga.write_port(kAttribute, 0x31);  // index 11h, palette address source on
    vga.write_port(kAttribute, 0x07);  // data
    vga.write_port(kAttribute, 0x12);  // index again
    EXPECT_EQ(vga.attribute(0x11), 0x07);
    EXPECT_EQ(vga.read_port(0x3C0), 0x12);
    EXPECT_EQ(vga.read_port(0x3C1), 0x0F);  // colour plane enable, read without toggling
    EXPECT_EQ(vga.attribute_index() & 0x20, 0);
    vga.write_port(kAttribute, 0x0C);  // data for index 12h
    EXPECT_EQ(vga.attribute(0x12), 0x0C);
    vga.write_port(kAttribute, 0x13);  // index
    vga.read_input_status(false, false);
    vga.write_port(kAttribute, 0x33);  // an index once more, not data for 13h
    EXPECT_EQ(vga.attribute(0x13), 0x00);
    EXPECT_EQ(vga.attribute_index(), 0x33);
}

TEST(Dac, WriteIndexAutoIncrementsAfterBlueKeepsSixBitsAndWrapsAt255) {
    Vga vga;
    vga.set_mode(0x13);
    vga.write_port(0x3C8, 0xFF);
    for (const std::uint8_t v : {0x7F, 0x80, 0xFF, 0x01, 0x02, 0x03}) vga.write_port(0x3C9, v);
    EXPECT_EQ(vga.dac_entry(255), (std::array<std::uint8_t, 3>{0x3F, 0x00, 0x3F}));
    EXPECT_EQ(vga.dac_entry(0), (std::array<std::uint8_t, 3>{1, 2, 3}));
    EXPECT_EQ(vga.read_port(0x3C8), 1);
    // Red and green alone change nothing; a new index starts the sequence again.
    vga.write_port(0x3C9, 9);
    vga.write_port(0x3C9, 9);
    vga.write_port(0x3C8, 2);
    EXPECT_EQ(vga.dac_entry(1), platform::kBiosPalette[1]);
    vga.write_port(0x3C7, 0xFF);
    Bytes read;
    for (int i = 0; i < 6; ++i) read.push_back(vga.read_port(0x3C9));
    EXPECT_EQ(read, (Bytes{0x3F, 0x00, 0x3F, 1, 2, 3}));
    EXPECT_EQ(vga.read_port(0x3C7), 0x03);  // DAC state: reading
    vga.write_port(0x3C6, 0x0F);
    EXPECT_EQ(vga.read_port(0x3C6), 0x0F);
}

struct ProtectCase {
    const char* name;
    std::uint8_t vertical_retrace_end;
    std::uint8_t index, value, expected;
};

void PrintTo(const ProtectCase& c, std::ostream* os) {
    *os << c.name;
}

class CrtcWriteProtect : public testing::TestWithParam<ProtectCase> {};

TEST_P(CrtcWriteProtect, Bit7OfRetraceEndGuardsRegisters0To7ButLineCompareBit8) {
    const ProtectCase& c = GetParam();
    Vga vga;
    vga.set_mode(0x13);
    write_indexed(vga, kCrtc, 0x11, c.vertical_retrace_end);
    write_indexed(vga, kCrtc, c.index, c.value);
    EXPECT_EQ(vga.crtc(c.index), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Vga, CrtcWriteProtect,
    testing::Values(ProtectCase{"HorizontalTotalProtected", 0x8E, 0x00, 0x2D, 0x5F},
                    ProtectCase{"OverflowTakesOnlyLineCompareBit8", 0x8E, 0x07, 0x00, 0x0F},
                    ProtectCase{"OffsetNotProtected", 0x8E, 0x13, 0x2A, 0x2A},
                    ProtectCase{"HorizontalTotalUnprotected", 0x0E, 0x00, 0x2D, 0x2D},
                    ProtectCase{"OverflowUnprotected", 0x0E, 0x07, 0x00, 0x00}),
    [](const testing::TestParamInfo<ProtectCase>& info) { return info.param.name; });

TEST(InputStatus1, ReportsRetraceInBit3AndDisplayDisabledInBit0) {
    Vga vga;
    EXPECT_EQ(vga.read_input_status(false, false), 0x00);
    EXPECT_EQ(vga.read_input_status(true, true), 0x09);
    EXPECT_EQ(vga.read_input_status(false, true), 0x01);
}

// The same ports through the machine: word writes land as index then data, and the machine's
// input status read resets the attribute flip-flop.
TEST(VgaThroughThePc, WordWritesAndInputStatusReachTheAdapter) {
    platform::Pc pc;
    pc.bios_set_video_mode(0x13);
    pc.outw(0x3C4, 0x0604);
    pc.outw(0x3D4, 0x2A13);
    pc.outw(0x3CE, 0x0304);  // read map select: plane 3
    EXPECT_EQ(pc.vga().sequencer(4), 0x06);
    EXPECT_EQ(pc.vga().crtc(0x13), 0x2A);
    EXPECT_EQ(pc.in(0x3CF), 0x03);
    pc.out(0x3C0, 0x13);  // leaves the flip-flop at data
    pc.in(0x3DA);
    pc.out(0x3C0, 0x33);
    pc.out(0x3C0, 0x04);
    EXPECT_EQ(pc.vga().attribute(0x13), 0x04);
    pc.vram_write(0x0010, 0x77);
    EXPECT_EQ(pc.vga().plane_byte(1, 0x0010), 0x77);  // map mask 0Fh: every plane
    EXPECT_EQ(pc.vram_read(0x0010), 0x77);
}

}  // namespace
