// Headless frame-loop speed: the whole program on a virtual-time machine, as `mrvosk --headless`
// runs it. A key is tapped to pass the title and level screens, D is held so the player walks and
// the camera scrolls after it, and Esc ends the run. Only the frame loop is timed.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

#include "devices/keyboard.h"
#include "platform/pc.h"
#include "shell/startup.h"
#include "shell/trace.h"

namespace {

constexpr std::uint8_t SCAN_ESC = 0x01;
constexpr std::uint8_t SCAN_D = 0x20;
constexpr std::uint8_t SCAN_B = 0x30;
constexpr std::uint8_t KEY_BREAK = 0x80;

class TimedRun : public vosk::TraceListener {
  public:
    explicit TimedRun(int passes) : passes_wanted_(passes) {
        pc_.set_output_sink([](std::string_view) {});
        pc_.set_retrace_listener([this](std::uint64_t retrace, const platform::Frame&) {
            if (retrace % 8 == 0) pc_.keyboard().enqueue(SCAN_B);
            if (retrace % 8 == 4) pc_.keyboard().enqueue(SCAN_B | KEY_BREAK);
        });
    }

    // Returns the seconds spent in the frame loop.
    double run() {
        vosk::running = 1;  // a previous run in this process ended it
        vosk::set_trace_listener(this);
        vosk::game_main(pc_);
        const auto end = std::chrono::steady_clock::now();
        vosk::set_trace_listener(nullptr);
        return std::chrono::duration<double>(end - first_pass_).count();
    }

    int passes() const { return passes_; }

    void on_level_populated() override {}
    void on_frame_pass() override {
        if (passes_ == 0) {
            first_pass_ = std::chrono::steady_clock::now();
            pc_.keyboard().enqueue(SCAN_D);
        }
        if (++passes_ == passes_wanted_) pc_.keyboard().enqueue({SCAN_ESC, SCAN_ESC | KEY_BREAK});
    }

  private:
    platform::Pc pc_;
    int passes_wanted_;
    int passes_ = 0;
    std::chrono::steady_clock::time_point first_pass_;
};

void BM_FrameLoopPasses(benchmark::State& state) {
    const int passes_per_run = static_cast<int>(state.range(0));
    double seconds = 0;
    std::int64_t passes = 0;
    for (auto _ : state) {
        TimedRun run(passes_per_run);
        const double loop_seconds = run.run();
        state.SetIterationTime(loop_seconds);
        seconds += loop_seconds;
        passes += run.passes();
    }
    state.counters["passes_per_second"] = static_cast<double>(passes) / seconds;
}
BENCHMARK(BM_FrameLoopPasses)->Arg(2000)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
