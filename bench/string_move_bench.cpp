// REP MOVSB and REP STOSB over video memory, the wide moves against the byte loop they stand
// for, on the game's own shapes: a page blit (17,472 latched bytes with Bit Mask 0), one row of a
// cached tile (4 bytes) and a page clear. Then plain byte writes as the drawing code makes them:
// a sprite plane by plane (a Map Mask write before each plane's 64 bytes), and one row of bytes
// into all planes. As in a headless run, retraces come and go but no frame is composed.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "platform/pc.h"

namespace {

using platform::Pc;

constexpr std::uint16_t kPageA = 1008;
constexpr std::uint16_t kPageB = 18480;
constexpr std::uint16_t kTileCache = 35952;
constexpr std::uint16_t kPageBytes = 17472;
constexpr std::uint16_t kStride = 84;

void write_indexed(Pc& pc, std::uint16_t port, std::uint8_t index, std::uint8_t value) {
    pc.out(port, index);
    pc.out(static_cast<std::uint16_t>(port + 1), value);
}

// Mode 13h unchained, all planes enabled, every bit from the latches.
std::unique_ptr<Pc> latched_copy_machine(const benchmark::State& state) {
    auto pc = std::make_unique<Pc>();
    pc->set_frame_filter([](std::uint64_t) { return false; });
    pc->set_string_moves(state.range(0) == 0 ? Pc::StringMoves::Wide : Pc::StringMoves::ByteLoop);
    pc->bios_set_video_mode(0x13);
    write_indexed(*pc, 0x3C4, 0x04, 0x06);
    write_indexed(*pc, 0x3C4, 0x02, 0x0F);
    write_indexed(*pc, 0x3CE, 0x08, 0x00);
    return pc;
}

void count_bytes(benchmark::State& state, std::int64_t bytes_per_iteration) {
    state.SetBytesProcessed(state.iterations() * bytes_per_iteration);
    state.SetLabel(state.range(0) == 0 ? "wide" : "byte loop");
}

void BM_PageBlit(benchmark::State& state) {
    const auto pc = latched_copy_machine(state);
    for (auto _ : state) pc->vram_move(kPageB, kPageA, kPageBytes, Pc::Direction::Up);
    count_bytes(state, kPageBytes);
}

// Row by row from the bottom up, 84 bytes a move, as the blit that moves the picture down does.
void BM_PageBlitByRows(benchmark::State& state) {
    const auto pc = latched_copy_machine(state);
    for (auto _ : state) {
        for (int row = 191; row >= 0; --row) {
            const auto offset = static_cast<std::uint16_t>(row * kStride);
            pc->vram_move(static_cast<std::uint16_t>(kPageB + kStride * 16 + offset),
                          static_cast<std::uint16_t>(kPageA + offset), kStride, Pc::Direction::Up);
        }
    }
    count_bytes(state, 192 * kStride);
}

void BM_TileRow(benchmark::State& state) {
    const auto pc = latched_copy_machine(state);
    std::uint16_t row = 0;
    for (auto _ : state) {
        const auto offset = static_cast<std::uint16_t>(row * kStride);
        pc->vram_move(static_cast<std::uint16_t>(kPageB + offset),
                      static_cast<std::uint16_t>(kTileCache + offset), 4, Pc::Direction::Up);
        row = static_cast<std::uint16_t>((row + 1) % 208);
    }
    count_bytes(state, 4);
}

void BM_PageClear(benchmark::State& state) {
    const auto pc = latched_copy_machine(state);
    write_indexed(*pc, 0x3CE, 0x08, 0xFF);
    for (auto _ : state) pc->vram_fill(kPageA, 0, kPageBytes, Pc::Direction::Up);
    count_bytes(state, kPageBytes);
}

// A 16x16 sprite in unchained mode: for each of the four planes a Map Mask write, then four
// bytes on each of 16 rows, Bit Mask FFh.
void BM_SpritePlaneByPlane(benchmark::State& state) {
    const auto pc = latched_copy_machine(state);
    write_indexed(*pc, 0x3CE, 0x08, 0xFF);
    std::uint8_t colour = 0;
    for (auto _ : state) {
        for (int plane = 0; plane < 4; ++plane) {
            write_indexed(*pc, 0x3C4, 0x02, static_cast<std::uint8_t>(1 << plane));
            for (int row = 0; row < 16; ++row) {
                const auto address = static_cast<std::uint16_t>(kPageA + row * kStride);
                for (int q = 0; q < 4; ++q) {
                    pc->vram_write(static_cast<std::uint16_t>(address + q), ++colour);
                }
            }
        }
    }
    count_bytes(state, 4 * 16 * 4);
}

// One row of the page written byte by byte into all four planes.
void BM_PlainWriteRow(benchmark::State& state) {
    const auto pc = latched_copy_machine(state);
    write_indexed(*pc, 0x3CE, 0x08, 0xFF);
    std::uint8_t colour = 0;
    for (auto _ : state) {
        for (std::uint16_t x = 0; x < kStride; ++x) {
            pc->vram_write(static_cast<std::uint16_t>(kPageA + x), ++colour);
        }
    }
    count_bytes(state, kStride);
}

BENCHMARK(BM_PageBlit)->ArgName("byte_loop")->Arg(0)->Arg(1);
BENCHMARK(BM_PageBlitByRows)->ArgName("byte_loop")->Arg(0)->Arg(1);
BENCHMARK(BM_TileRow)->ArgName("byte_loop")->Arg(0)->Arg(1);
BENCHMARK(BM_PageClear)->ArgName("byte_loop")->Arg(0)->Arg(1);
BENCHMARK(BM_SpritePlaneByPlane)->ArgName("byte_loop")->Arg(0);
BENCHMARK(BM_PlainWriteRow)->ArgName("byte_loop")->Arg(0);

}  // namespace
