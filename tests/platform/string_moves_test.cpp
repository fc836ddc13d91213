// REP MOVSB and REP STOSB over video memory against the byte loop they stand for: two machines
// in the same state, one taking the wide moves and one the byte loop, must end with the same
// planes, latches, time and retraces, compose the same frames at every retrace, and take each
// keyboard interrupt at the same moment with the same memory around it.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/pc.h"

namespace {

using platform::Pc;
using Direction = Pc::Direction;

constexpr std::uint16_t kSequencer = 0x3C4;
constexpr std::uint16_t kGraphics = 0x3CE;
constexpr std::uint16_t kCrtc = 0x3D4;

struct Registers {
    std::uint8_t map_mask = 0x0F;
    std::uint8_t bit_mask = 0x00;
    std::uint8_t rotate_function = 0x00;  // Data Rotate: count in bits 0-2, function in 3-4
    std::uint8_t set_reset = 0x00;
    std::uint8_t enable_set_reset = 0x00;
    std::uint8_t read_map = 0;
    bool chained = false;  // stay in mode 13h's chain-4
};

struct MoveCase {
    const char* name;
    Registers registers;
    std::uint16_t dst, src, count;
    Direction direction;
};

void PrintTo(const MoveCase& c, std::ostream* os) {
    *os << c.name;
}

void write_indexed(Pc& pc, std::uint16_t port, std::uint8_t index, std::uint8_t value) {
    pc.out(port, index);
    pc.out(static_cast<std::uint16_t>(port + 1), value);
}

// Mode 13h unchained, every plane filled with its own pattern, then the case's registers.
void prepare(Pc& pc, const Registers& r) {
    pc.bios_set_video_mode(0x13);
    write_indexed(pc, kSequencer, 0x04, 0x06);
    write_indexed(pc, kCrtc, 0x14, 0x00);
    write_indexed(pc, kCrtc, 0x17, 0xE3);
    for (int p = 0; p < 4; ++p) {
        write_indexed(pc, kSequencer, 0x02, static_cast<std::uint8_t>(1 << p));
        std::uint32_t seed = 0x9E3779B9u * static_cast<std::uint32_t>(p + 1);
        for (std::uint32_t a = 0; a < 0x10000; ++a) {
            seed = seed * 1664525u + 1013904223u;
            pc.vga().write_memory(static_cast<std::uint16_t>(a),
                                  static_cast<std::uint8_t>(seed >> 24));
        }
    }
    if (r.chained) write_indexed(pc, kSequencer, 0x04, 0x0E);
    write_indexed(pc, kSequencer, 0x02, r.map_mask);
    write_indexed(pc, kGraphics, 0x08, r.bit_mask);
    write_indexed(pc, kGraphics, 0x03, r.rotate_function);
    write_indexed(pc, kGraphics, 0x00, r.set_reset);
    write_indexed(pc, kGraphics, 0x01, r.enable_set_reset);
    write_indexed(pc, kGraphics, 0x04, r.read_map);
    pc.vram_read(0x7777);  // some latches to start from
}

// The latches are seen through a Bit Mask 0 write into a spare byte of every plane.
std::vector<std::uint8_t> latches(Pc& pc) {
    write_indexed(pc, kSequencer, 0x02, 0x0F);
    write_indexed(pc, kGraphics, 0x08, 0x00);
    pc.vga().write_memory(0x0000, 0);
    std::vector<std::uint8_t> bytes;
    for (int p = 0; p < 4; ++p) bytes.push_back(pc.vga().plane_byte(p, 0x0000));
    return bytes;
}

std::vector<std::uint8_t> planes(Pc& pc) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(4 * 0x10000);
    for (int p = 0; p < 4; ++p) {
        for (std::uint32_t a = 0; a < 0x10000; ++a) {
            bytes.push_back(pc.vga().plane_byte(p, static_cast<std::uint16_t>(a)));
        }
    }
    return bytes;
}

// What a machine went through: a checksum of every frame composed, with the time it came.
struct Witness {
    std::vector<std::uint64_t> frames;
    void watch(Pc& pc) {
        pc.set_retrace_listener([this, &pc](std::uint64_t retrace, const platform::Frame& frame) {
            std::uint64_t sum = retrace * 1000003u + pc.now_dots();
            for (std::uint32_t pixel : frame.pixels) sum = sum * 31 + pixel;
            frames.push_back(sum);
        });
    }
};

void expect_same_machines(Pc& wide, Pc& bytes) {
    EXPECT_EQ(wide.now_dots(), bytes.now_dots());
    EXPECT_EQ(wide.retraces(), bytes.retraces());
    EXPECT_TRUE(planes(wide) == planes(bytes)) << "the planes differ";
    EXPECT_EQ(latches(wide), latches(bytes));
}

const MoveCase kMoveCases[] = {
    {"latched copy forward", {}, 0x2000, 0x6000, 17472, Direction::Up},
    {"latched copy backward", {}, 0x6000, 0x2000, 17472, Direction::Down},
    {"latched copy of a tile row", {}, 0x1234, 0x9ABC, 4, Direction::Up},
    {"latched copy into two planes", {.map_mask = 0x05}, 0x3000, 0x8000, 3000, Direction::Up},
    {"latched copy into no plane", {.map_mask = 0x00}, 0x3000, 0x8000, 3000, Direction::Up},
    {"destination one byte ahead (repeats)", {}, 0x4001, 0x4000, 500, Direction::Up},
    {"destination one byte behind", {}, 0x3FFF, 0x4000, 500, Direction::Up},
    {"backward, destination one byte behind (repeats)", {}, 0x3FFF, 0x4000, 500, Direction::Down},
    {"backward, destination one byte ahead", {}, 0x4001, 0x4000, 500, Direction::Down},
    {"both in place", {}, 0x5000, 0x5000, 700, Direction::Up},
    {"wraps past FFFFh", {}, 0xFFF0, 0x7FF8, 64, Direction::Up},
    {"source wraps past FFFFh", {}, 0x1000, 0xFFE0, 80, Direction::Up},
    {"wraps below 0 going down", {}, 0x0010, 0x8010, 64, Direction::Down},
    {"a whole 64 KiB less one", {}, 0x8000, 0x0000, 0xFFFF, Direction::Up},
    {"partial Bit Mask", {.bit_mask = 0x3C}, 0x2000, 0x6000, 900, Direction::Up},
    {"all bits from the CPU, plane 2 read",
     {.bit_mask = 0xFF, .read_map = 2},
     0x2000,
     0x6000,
     900,
     Direction::Up},
    {"rotate and XOR",
     {.bit_mask = 0xF0, .rotate_function = 0x18 | 3},
     0x2000,
     0x6000,
     900,
     Direction::Down},
    {"AND", {.bit_mask = 0xFF, .rotate_function = 0x08}, 0x2000, 0x6000, 900, Direction::Up},
    {"OR with set/reset on two planes",
     {.bit_mask = 0xFF, .rotate_function = 0x10, .set_reset = 0x06, .enable_set_reset = 0x0A},
     0x2000,
     0x6000,
     900,
     Direction::Up},
    {"chain-4", {.chained = true}, 0x2001, 0x6003, 900, Direction::Up},
};

class StringMove : public testing::TestWithParam<MoveCase> {};

// Both machines from the case's state, each composing a frame before and after the
// instruction: so the scan-out's change tracking must have seen the writes too.
template <typename Instruction>
void expect_like_the_byte_loop(const MoveCase& c, Instruction instruction) {
    Pc wide;
    Pc bytes;
    bytes.set_string_moves(Pc::StringMoves::ByteLoop);
    Witness wide_frames;
    Witness byte_frames;
    for (auto [pc, witness] : {std::pair{&wide, &wide_frames}, std::pair{&bytes, &byte_frames}}) {
        prepare(*pc, c.registers);
        witness->watch(*pc);
        pc->run_to_next_retrace();
        instruction(*pc);
        pc->run_to_next_retrace();
    }
    expect_same_machines(wide, bytes);
    EXPECT_EQ(wide_frames.frames, byte_frames.frames);
}

TEST_P(StringMove, LeavesWhatTheByteLoopLeaves) {
    const MoveCase& c = GetParam();
    expect_like_the_byte_loop(c, [&](Pc& pc) { pc.vram_move(c.dst, c.src, c.count, c.direction); });
}

TEST_P(StringMove, FillLeavesWhatTheByteLoopLeaves) {
    const MoveCase& c = GetParam();
    expect_like_the_byte_loop(c, [&](Pc& pc) { pc.vram_fill(c.dst, 0xA7, c.count, c.direction); });
}

INSTANTIATE_TEST_SUITE_P(Pc, StringMove, testing::ValuesIn(kMoveCases),
                         [](const testing::TestParamInfo<MoveCase>& info) {
                             std::string name;
                             for (const char* s = info.param.name; *s; ++s) {
                                 if (std::isalnum(static_cast<unsigned char>(*s))) name += *s;
                             }
                             return name;
                         });

// A keyboard handler that looks at video memory the way nothing in a real program would dare:
// its read reloads the latches in the middle of a latched copy. Where it runs shows in the
// planes and in what it saw.
std::vector<std::uint64_t>* handler_log = nullptr;
void peeking_keyboard_handler(Pc& pc) {
    const std::uint8_t scan = pc.in(0x60);
    const std::uint8_t seen = pc.vram_read(0x6100);
    handler_log->push_back(pc.now_dots() * 65536 + scan * 256u + seen);
    pc.out(0x20, 0x20);
}

// Retraces fall inside long moves (composing the page being copied), and a key byte queued at
// each retrace interrupts the move between two of its bytes.
TEST(StringMoves, RetracesAndKeyboardInterruptsComeBetweenTheSameTwoBytes) {
    std::vector<std::uint64_t> logs[2];
    std::vector<std::uint64_t> frames[2];
    Pc wide;
    Pc bytes;
    bytes.set_string_moves(Pc::StringMoves::ByteLoop);
    Pc* machines[2] = {&wide, &bytes};
    for (int m = 0; m < 2; ++m) {
        Pc& pc = *machines[m];
        prepare(pc, {});
        handler_log = &logs[m];
        pc.dos_set_vector(9, &peeking_keyboard_handler);
        pc.set_retrace_listener(
            [&pc, &frames, m](std::uint64_t retrace, const platform::Frame& frame) {
                pc.keyboard().enqueue({static_cast<std::uint8_t>(retrace), 0x9E});
                std::uint64_t sum = pc.now_dots();
                for (std::uint32_t pixel : frame.pixels) sum = sum * 31 + pixel;
                frames[m].push_back(sum);
            });
        // Display start 0: the copies land in the picture.
        for (int round = 0; round < 6; ++round) {
            pc.vram_move(0x0000, 0x6000, 40000, Direction::Up);
            pc.vram_move(0x9FFF, 0x3FFF, 30000, Direction::Down);
            pc.vram_fill(0x2000, static_cast<std::uint8_t>(round), 20000, Direction::Up);
        }
    }
    EXPECT_GE(wide.retraces(), 8u);
    EXPECT_GE(logs[0].size(), 16u);
    EXPECT_EQ(logs[0], logs[1]);
    EXPECT_EQ(frames[0], frames[1]);
    std::vector<std::uint64_t> later;  // key bytes still queued are taken while comparing
    handler_log = &later;
    expect_same_machines(wide, bytes);
    handler_log = nullptr;
}

}  // namespace
