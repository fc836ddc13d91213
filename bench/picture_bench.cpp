// The window's picture path, as the window runs it: composing a frame from video memory, drawing
// the overlay on it, and enlarging it to the window's picture area. The frame is the game's own, a
// few seconds into a walk; each composition scrolls it by one row, so every row is new, as it is
// while walking.
#include <benchmark/benchmark.h>

#include <vector>

#include "host/picture/picture_scaler.h"
#include "host/picture/play_overlay.h"
#include "host/timeline/keys_down.h"
#include "platform/pc.h"
#include "shell/startup.h"

namespace {

constexpr std::uint8_t SCAN_ESC = 0x01;
constexpr std::uint8_t SCAN_D = 0x20;
constexpr std::uint8_t SCAN_B = 0x30;
constexpr std::uint8_t KEY_BREAK = 0x80;
constexpr std::uint64_t kSnapshotRetrace = 600;

// Plays past the title and level screens and walks east, then stops the machine at retrace 600
// with the maze on screen.
platform::Pc& machine_in_play() {
    static platform::Pc* pc = [] {
        auto* machine = new platform::Pc;
        machine->set_output_sink([](std::string_view) {});
        machine->set_retrace_listener([machine](std::uint64_t retrace, const platform::Frame&) {
            if (retrace < 400 && retrace % 8 == 0) machine->keyboard().enqueue(SCAN_B);
            if (retrace < 400 && retrace % 8 == 4) machine->keyboard().enqueue(SCAN_B | KEY_BREAK);
            if (retrace == 420) machine->keyboard().enqueue(SCAN_D);
            if (retrace == kSnapshotRetrace) throw platform::PowerOff{0};
        });
        try {
            vosk::game_main(*machine);
        } catch (const platform::PowerOff&) {
        }
        machine->set_retrace_listener(nullptr);
        return machine;
    }();
    return *pc;
}

void BM_ComposeScrollingFrame(benchmark::State& state) {
    platform::Vga& vga = machine_in_play().vga();
    const std::uint8_t pitch = vga.crtc(0x13);
    platform::Frame frame;
    int row = 0;
    for (auto _ : state) {
        // Down one row and back: the start address the CRTC latches at the next retrace.
        row ^= 1;
        const auto start =
            static_cast<std::uint16_t>(vga.latched_start() + (row != 0 ? 2 : -2) * pitch);
        vga.write_port(0x3D4, 0x0C);
        vga.write_port(0x3D5, static_cast<std::uint8_t>(start >> 8));
        vga.write_port(0x3D4, 0x0D);
        vga.write_port(0x3D5, static_cast<std::uint8_t>(start));
        vga.latch_display_start();
        vga.compose_if_changed(frame);
        benchmark::DoNotOptimize(frame.pixels.data());
    }
}
BENCHMARK(BM_ComposeScrollingFrame)->Unit(benchmark::kMicrosecond);

// Every row new, as while walking: the whole picture area is drawn.
void BM_ScaleWholeFrame(benchmark::State& state) {
    const platform::Frame& frame = machine_in_play().last_frame();
    const int width = static_cast<int>(state.range(0));
    const int height = width * 3 / 4;
    std::vector<std::uint32_t> window(static_cast<std::size_t>(width) * height);
    host::PictureScaler scaler;
    host::PictureScaler::RowMask all;
    all.fill(true);
    for (auto _ : state) {
        scaler.scale(frame, width, height, window.data(), width, &all);
        benchmark::DoNotOptimize(window.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(window.size()) * 4);
}
BENCHMARK(BM_ScaleWholeFrame)->Arg(960)->Arg(1920)->Unit(benchmark::kMicrosecond);

// The frame counter and the keys held, as the window draws them each retrace while they are on:
// the picture copied, the keys down read on from the last retrace's, the overlay drawn. The keys
// are an hour's worth, one every 20 retraces, so that a frame reading them all again would show.
void BM_PlayOverlay(benchmark::State& state) {
    const platform::Frame& frame = machine_in_play().last_frame();
    constexpr std::uint64_t kHour = 70 * 3600;
    host::KeyLog keys;
    for (std::uint64_t retrace = 1; retrace < kHour; retrace += 20) {
        keys.append({retrace, {static_cast<std::uint8_t>(retrace % 40 == 1 ? 0x20 : 0xA0)}, true});
    }
    host::KeysDownInGame down;
    platform::Frame shown;
    std::uint64_t retrace = kHour / 2;
    for (auto _ : state) {
        ++retrace;
        shown = frame;
        host::draw_play_overlay(
            shown,
            {.retrace = retrace, .shown = retrace + 2, .keys_down = down.at(keys, 0, retrace)});
        benchmark::DoNotOptimize(shown.pixels.data());
    }
}
BENCHMARK(BM_PlayOverlay)->Unit(benchmark::kMicrosecond);

}  // namespace
