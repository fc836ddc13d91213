// Run-ahead's cost in a session that presents every retrace as the window does (every frame
// composed), on the long walk (bench/data/long_walk.keys, about 14 minutes of play):
// BM_RunAhead/N plays it with the picture N retraces ahead. Its counters: us_per_retrace, the
// whole service of a retrace, and core_percent_more, the difference from N = 0 (run first) at
// 70.086 retraces a second as a share of a core; restarts_per_s, how often a key started the copy
// again.
#include <benchmark/benchmark.h>

#include <chrono>

#include "host/base/options.h"
#include "host/input/key_script.h"
#include "host/session/session.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kRetracesPerSecond = 70.086;
constexpr double kWalkRetraces = 60003;
const std::string kWalkKeys = std::string(VOSK_BENCH_DATA) + "/long_walk.keys";

// Looks at every picture it is given, as a window would.
class Screen final : public host::FrontEnd {
  public:
    void queue_input(std::uint64_t, platform::KeyboardController&) override {}
    void play(const std::vector<platform::SpeakerChange>&, std::uint64_t) override {}
    void present(const platform::Frame& frame) override {
        benchmark::DoNotOptimize(frame.pixels[frame.pixels.size() / 2]);
    }
};

double without_run_ahead = 0;  // seconds per retrace

void BM_RunAhead(benchmark::State& state) {
    const auto retraces = static_cast<int>(state.range(0));
    const host::KeyScript script = host::load_key_script(kWalkKeys);
    double seconds = 0;
    std::uint64_t restarts = 0;
    for (auto _ : state) {
        host::Options options;  // a window's session: states kept
        options.max_retraces = 2'000'000;
        platform::Pc pc(platform::make_virtual_time());
        pc.set_calendar_base(1000);
        host::Session session(options, script, pc);
        Screen screen;
        session.set_front_end(&screen);
        session.set_run_ahead(retraces);
        const auto start = Clock::now();
        session.run();
        seconds = std::chrono::duration<double>(Clock::now() - start).count();
        restarts = session.run_ahead_restarts();
        state.SetIterationTime(seconds);
    }
    const double per_retrace = seconds / kWalkRetraces;
    if (retraces == 0) without_run_ahead = per_retrace;
    state.counters["us_per_retrace"] = per_retrace * 1e6;
    state.counters["core_percent_more"] =
        (per_retrace - without_run_ahead) * kRetracesPerSecond * 100.0;
    state.counters["restarts_per_s"] =
        static_cast<double>(restarts) / (kWalkRetraces / kRetracesPerSecond);
}
BENCHMARK(BM_RunAhead)
    ->DenseRange(0, 4)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
