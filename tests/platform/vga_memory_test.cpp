// The CPU's path into video memory: chain-4 and planar addressing, Map Mask, the latches, write
// mode 0 with set/reset, rotate, function and Bit Mask, and the loud failure of unmodelled modes.
#include <gtest/gtest.h>

#include <array>
#include <stdexcept>
#include <vector>

#include "platform/vga.h"
#include "tests/platform/vga_test_util.h"

namespace {

using platform::Vga;
using namespace vga_test;

using PlaneBytes = std::array<std::uint8_t, 4>;

PlaneBytes planes_at(const Vga& vga, std::uint16_t address) {
    return {vga.plane_byte(0, address), vga.plane_byte(1, address), vga.plane_byte(2, address),
            vga.plane_byte(3, address)};
}

// Planar mode: put one byte into each plane at an address, one Map Mask at a time.
void store_planes(Vga& vga, std::uint16_t address, const PlaneBytes& bytes) {
    for (int p = 0; p < 4; ++p) {
        write_indexed(vga, kSequencer, 0x02, static_cast<std::uint8_t>(1 << p));
        vga.write_memory(address, bytes[p]);
    }
    write_indexed(vga, kSequencer, 0x02, 0x0F);
}

struct ChainCase {
    std::uint16_t offset;
    int plane;
    std::uint16_t plane_address;
};

void PrintTo(const ChainCase& c, std::ostream* os) {
    *os << "offset " << std::hex << c.offset;
}

class ChainedAddressing : public testing::TestWithParam<ChainCase> {};

// The low two bits pick the plane; A15-A14 take their place in the plane address.
TEST_P(ChainedAddressing, LowBitsPickThePlaneAndTheByteReadsBack) {
    const ChainCase c = GetParam();
    Vga vga;
    vga.set_mode(0x13);
    vga.write_memory(c.offset, 0xA5);
    PlaneBytes expected{};
    expected[c.plane] = 0xA5;
    EXPECT_EQ(planes_at(vga, c.plane_address), expected);
    EXPECT_EQ(vga.read_memory(c.offset), 0xA5);
    EXPECT_EQ(vga.read_memory(static_cast<std::uint16_t>(c.offset ^ 1)), 0x00);
}

INSTANTIATE_TEST_SUITE_P(Vga, ChainedAddressing,
                         testing::Values(ChainCase{0x0000, 0, 0x0000}, ChainCase{0x0001, 1, 0x0000},
                                         ChainCase{0x1235, 1, 0x1234}, ChainCase{0x4002, 2, 0x4001},
                                         ChainCase{0x8003, 3, 0x8002},
                                         ChainCase{0xFFFF, 3, 0xFFFF}));

TEST(VgaMemory, MapMaskChoosesThePlanesOfAPlanarWriteAndReadMapSelectTheByteRead) {
    for (const std::uint8_t map_mask : {0x00, 0x01, 0x06, 0x0F}) {
        Vga vga;
        enter_unchained_mode(vga);
        write_indexed(vga, kSequencer, 0x02, map_mask);
        vga.write_memory(0x1234, 0x5A);
        for (int p = 0; p < 4; ++p) {
            const std::uint8_t expected = (map_mask >> p) & 1 ? 0x5A : 0x00;
            EXPECT_EQ(vga.plane_byte(p, 0x1234), expected) << "map mask " << int{map_mask};
            write_indexed(vga, kGraphics, 0x04, static_cast<std::uint8_t>(p));
            EXPECT_EQ(vga.read_memory(0x1234), expected) << "read map " << p;
        }
    }
}

// Bit Mask 0: a read loads four latches, a write stores them, four pixels per byte moved.
TEST(VgaMemory, LatchedCopyMovesAllFourPlanesIntoTheMapMaskPlanesOnly) {
    const PlaneBytes source{0x11, 0x22, 0x33, 0x44};
    const PlaneBytes old{0xE0, 0xE1, 0xE2, 0xE3};
    for (const std::uint8_t map_mask : {0x0F, 0x05, 0x08}) {
        Vga vga;
        enter_unchained_mode(vga);
        store_planes(vga, 0x8000, source);
        store_planes(vga, 0x0100, old);
        write_indexed(vga, kGraphics, 0x08, 0x00);
        write_indexed(vga, kSequencer, 0x02, map_mask);
        vga.write_memory(0x0100, vga.read_memory(0x8000));
        PlaneBytes expected = old;
        for (int p = 0; p < 4; ++p) {
            if ((map_mask >> p) & 1) expected[p] = source[p];
        }
        EXPECT_EQ(planes_at(vga, 0x0100), expected) << "map mask " << int{map_mask};
        EXPECT_EQ(planes_at(vga, 0x8000), source);
    }
}

struct WriteCase {
    const char* name;
    std::uint8_t set_reset, enable_set_reset, data_rotate, bit_mask;
    std::uint8_t cpu;
    PlaneBytes expected;
};

void PrintTo(const WriteCase& c, std::ostream* os) {
    *os << c.name;
}

class WriteMode0 : public testing::TestWithParam<WriteCase> {};

// Latches 0F F0 3C AA; every plane takes the write.
TEST_P(WriteMode0, CombinesCpuDataSetResetAndLatchesPerPlane) {
    const WriteCase& c = GetParam();
    Vga vga;
    enter_unchained_mode(vga);
    store_planes(vga, 0x0200, {0x0F, 0xF0, 0x3C, 0xAA});
    vga.read_memory(0x0200);
    write_indexed(vga, kGraphics, 0x00, c.set_reset);
    write_indexed(vga, kGraphics, 0x01, c.enable_set_reset);
    write_indexed(vga, kGraphics, 0x03, c.data_rotate);
    write_indexed(vga, kGraphics, 0x08, c.bit_mask);
    vga.write_memory(0x0300, c.cpu);
    EXPECT_EQ(planes_at(vga, 0x0300), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Vga, WriteMode0,
    testing::Values(
        WriteCase{"Replace", 0, 0, 0x00, 0xFF, 0x81, {0x81, 0x81, 0x81, 0x81}},
        WriteCase{"RotateRightByOne", 0, 0, 0x01, 0xFF, 0x81, {0xC0, 0xC0, 0xC0, 0xC0}},
        WriteCase{"RotateRightByFour", 0, 0, 0x04, 0xFF, 0x12, {0x21, 0x21, 0x21, 0x21}},
        WriteCase{"AndWithLatch", 0, 0, 0x08, 0xFF, 0x3C, {0x0C, 0x30, 0x3C, 0x28}},
        WriteCase{"OrWithLatch", 0, 0, 0x10, 0xFF, 0x01, {0x0F, 0xF1, 0x3D, 0xAB}},
        WriteCase{"XorWithLatch", 0, 0, 0x18, 0xFF, 0xFF, {0xF0, 0x0F, 0xC3, 0x55}},
        WriteCase{"SetResetOnAllPlanes", 0x05, 0x0F, 0x00, 0xFF, 0x12, {0xFF, 0x00, 0xFF, 0x00}},
        WriteCase{"SetResetOnTwoPlanes", 0x0F, 0x03, 0x00, 0xFF, 0x42, {0xFF, 0xFF, 0x42, 0x42}},
        WriteCase{"SetResetIsNotRotated", 0x01, 0x01, 0x03, 0xFF, 0x08, {0xFF, 0x01, 0x01, 0x01}},
        WriteCase{"SetResetThroughAnd", 0x00, 0x0F, 0x08, 0xFF, 0xFF, {0x00, 0x00, 0x00, 0x00}},
        WriteCase{"BitMaskKeepsLatchBits", 0, 0, 0x00, 0xF0, 0x00, {0x0F, 0x00, 0x0C, 0x0A}},
        WriteCase{"BitMaskZeroStoresLatches", 0, 0, 0x00, 0x00, 0x77, {0x0F, 0xF0, 0x3C, 0xAA}},
        WriteCase{"RotateXorAndBitMask", 0, 0, 0x1C, 0x3C, 0x0F, {0x3F, 0xC0, 0x0C, 0x9A}}),
    [](const testing::TestParamInfo<WriteCase>& info) { return info.param.name; });

struct UnmodelledCase {
    const char* name;
    std::uint8_t graphics_mode;
    std::uint8_t memory_mode;
    bool read_fails, write_fails;
};

void PrintTo(const UnmodelledCase& c, std::ostream* os) {
    *os << c.name;
}

class UnmodelledMemoryPath : public testing::TestWithParam<UnmodelledCase> {};

TEST_P(UnmodelledMemoryPath, FailsLoudlyInsteadOfDrawingWrongPixels) {
    const UnmodelledCase& c = GetParam();
    Vga vga;
    enter_unchained_mode(vga);
    write_indexed(vga, kGraphics, 0x05, c.graphics_mode);
    write_indexed(vga, kSequencer, 0x04, c.memory_mode);
    if (c.write_fails) {
        EXPECT_THROW(vga.write_memory(0x10, 0xFF), std::logic_error);
    } else {
        EXPECT_NO_THROW(vga.write_memory(0x10, 0xFF));
    }
    if (c.read_fails) {
        EXPECT_THROW(vga.read_memory(0x10), std::logic_error);
    } else {
        EXPECT_NO_THROW(vga.read_memory(0x10));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Vga, UnmodelledMemoryPath,
    testing::Values(UnmodelledCase{"WriteMode1", 0x41, 0x06, false, true},
                    UnmodelledCase{"WriteMode2", 0x42, 0x06, false, true},
                    UnmodelledCase{"WriteMode3", 0x43, 0x06, false, true},
                    UnmodelledCase{"ReadMode1", 0x48, 0x06, true, false},
                    UnmodelledCase{"OddEvenAddressing", 0x40, 0x02, true, true}),
    [](const testing::TestParamInfo<UnmodelledCase>& info) { return info.param.name; });

// A setting that is not modelled is refused by the access that goes through it, not by the
// register write: a program may pass through one on its way to another.
TEST(VgaMemory, AnUnmodelledSettingLeftBeforeAnyAccessIsNoFault) {
    Vga vga;
    enter_unchained_mode(vga);
    write_indexed(vga, kGraphics, 0x05, 0x42);
    write_indexed(vga, kSequencer, 0x04, 0x02);
    write_indexed(vga, kGraphics, 0x05, 0x40);
    write_indexed(vga, kSequencer, 0x04, 0x06);
    vga.write_memory(0x10, 0x5A);
    EXPECT_EQ(vga.read_memory(0x10), 0x5A);
}

// The card as the manual describes it, one plane and one bit at a time, with the registers
// looked up at every byte: what the adapter must match whatever it decodes ahead.
struct ManualCard {
    std::array<std::uint8_t, 16> seq{};
    std::array<std::uint8_t, 16> gc{};
    std::vector<PlaneBytes> memory = std::vector<PlaneBytes>(0x10000);
    PlaneBytes latches{};

    bool window() const { return ((gc[0x06] >> 2) & 3) <= 1; }
    bool chained() const { return (seq[0x04] & 0x08) != 0; }
    std::uint16_t address(std::uint16_t offset) const {
        return chained() ? static_cast<std::uint16_t>((offset & 0xFFFC) | (offset >> 14)) : offset;
    }
    std::uint8_t read(std::uint16_t offset) {
        if (!window()) return 0xFF;
        latches = memory[address(offset)];
        return latches[chained() ? offset & 3 : gc[0x04] & 3];
    }
    void write(std::uint16_t offset, std::uint8_t cpu) {
        if (!window()) return;
        const int count = gc[0x03] & 7;
        const int function = (gc[0x03] >> 3) & 3;
        const auto rotated = static_cast<std::uint8_t>((cpu >> count) | (cpu << (8 - count)));
        for (int p = 0; p < 4; ++p) {
            const bool enabled = chained() ? (offset & 3) == p && ((seq[0x02] >> p) & 1)
                                           : ((seq[0x02] >> p) & 1) != 0;
            if (!enabled) continue;
            std::uint8_t stored = 0;
            for (int bit = 0; bit < 8; ++bit) {
                const int latch = (latches[p] >> bit) & 1;
                int data = ((gc[0x01] >> p) & 1) ? (gc[0x00] >> p) & 1 : (rotated >> bit) & 1;
                if (function == 1) data &= latch;
                if (function == 2) data |= latch;
                if (function == 3) data ^= latch;
                const int result = ((gc[0x08] >> bit) & 1) ? data : latch;
                stored = static_cast<std::uint8_t>(stored | (result << bit));
            }
            memory[address(offset)][p] = stored;
        }
    }
};

// Random register writes between random reads and writes, in every modelled write mode 0
// setting, chain-4 on and off and the window moved away and back: no byte may go through a
// path decoded from registers that have changed since.
TEST(VgaMemory, EveryRegisterChangeTakesEffectAtTheNextByte) {
    Vga vga;
    ManualCard card;
    vga.set_mode(0x13);
    for (int i = 0; i < 8; ++i) card.seq[i] = vga.sequencer(i);
    for (int i = 0; i < 16; ++i) card.gc[i] = vga.graphics(i);
    std::uint32_t seed = 12345;
    const auto next = [&seed](std::uint32_t below) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % below;
    };
    struct Register {
        std::uint16_t port;
        std::uint8_t index;
        std::array<std::uint8_t, 4> values;
    };
    const Register registers[] = {
        {kSequencer, 0x02, {0x0F, 0x01, 0x0A, 0x00}}, {kSequencer, 0x04, {0x06, 0x0E, 0x06, 0x06}},
        {kGraphics, 0x00, {0x00, 0x05, 0x0F, 0x0A}},  {kGraphics, 0x01, {0x00, 0x0F, 0x03, 0x00}},
        {kGraphics, 0x02, {0x00, 0x0F, 0x07, 0x01}},  {kGraphics, 0x03, {0x00, 0x0B, 0x12, 0x1F}},
        {kGraphics, 0x04, {0x00, 0x01, 0x02, 0x03}},  {kGraphics, 0x06, {0x05, 0x01, 0x0D, 0x05}},
        {kGraphics, 0x07, {0x0F, 0x00, 0x0A, 0x0F}},  {kGraphics, 0x08, {0xFF, 0x00, 0x3C, 0xFF}},
    };
    for (int step = 0; step < 20000; ++step) {
        const std::uint16_t offset = static_cast<std::uint16_t>(next(64) * 0x0401);
        switch (next(3)) {
            case 0: {
                const Register& r = registers[next(std::size(registers))];
                const std::uint8_t value = r.values[next(4)];
                write_indexed(vga, r.port, r.index, value);
                (r.port == kSequencer ? card.seq : card.gc)[r.index] = value;
                break;
            }
            case 1:
                ASSERT_EQ(vga.read_memory(offset), card.read(offset)) << "step " << step;
                break;
            default: {
                const auto value = static_cast<std::uint8_t>(next(256));
                vga.write_memory(offset, value);
                card.write(offset, value);
                const std::uint16_t address = card.address(offset);
                ASSERT_EQ(planes_at(vga, address), card.memory[address]) << "step " << step;
            }
        }
    }
}

TEST(VgaMemory, WriteModeFailureNamesTheMode) {
    Vga vga;
    vga.set_mode(0x13);
    write_indexed(vga, kGraphics, 0x05, 0x42);
    try {
        vga.write_memory(0, 1);
        FAIL() << "write mode 2 was accepted";
    } catch (const std::logic_error& error) {
        EXPECT_NE(std::string(error.what()).find("write mode 2"), std::string::npos)
            << error.what();
    }
}

// A card that takes a state goes through the memory path its registers set up, not the one it
// had: a fresh card (text mode, odd/even) given a planar state with Map Mask, Read Map Select,
// set/reset, rotate, function and Bit Mask of its own reads and writes as the card that saved it.
TEST(VgaMemory, ACardThatTakesAStateReadsAndWritesThroughItsRegisters) {
    Vga saved;
    enter_unchained_mode(saved);
    saved.fill_memory(0x2000, 0x3C, 64, 1);
    write_indexed(saved, kSequencer, 0x02, 0x05);  // planes 0 and 2
    write_indexed(saved, kGraphics, 0x00, 0x0A);   // set/reset
    write_indexed(saved, kGraphics, 0x01, 0x08);   // enabled for plane 3 only
    write_indexed(saved, kGraphics, 0x03, 0x0B);   // rotate by 3, XOR
    write_indexed(saved, kGraphics, 0x04, 0x02);   // read plane 2
    write_indexed(saved, kGraphics, 0x08, 0x6F);   // bit mask
    Vga restored;
    restored.restore_state(saved.save_state());
    for (Vga* card : {&saved, &restored}) {
        card->write_memory(0x2010, card->read_memory(0x2001));
        card->write_memory(0x2020, 0xA5);
        card->move_memory(0x2030, 0x2008, 8, 1);
    }
    EXPECT_EQ(restored.save_state(), saved.save_state());
    for (const std::uint16_t address : {0x2001, 0x2010, 0x2020, 0x2030}) {
        EXPECT_EQ(restored.read_memory(address), saved.read_memory(address)) << address;
    }
}

}  // namespace
