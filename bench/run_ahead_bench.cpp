// Run-ahead's cost in a session that presents every retrace as the window does (every frame
// composed), on the long walk (bench/data/long_walk.keys, about 14 minutes of play):
// BM_RunAhead/N plays it with the picture N retraces ahead. Its counters: us_per_retrace, the
// whole service of a retrace, and core_percent_more, the difference from N = 0 (run first) at
// 70.086 retraces a second as a share of a core; restarts_per_s, how often a key started the copy
// again. BM_RunAheadTypematic/N plays the walk as a keyboard sends it, with the typematic repeat
// of the key pressed last while it is held (after 660 ms, 25 a second, X's defaults), each a new
// key byte; BM_RunAheadHeldWalk/N the same of a walk that holds each direction 4 s with nothing
// between, as bench/key-to-photon.sh walks the window (the copy starts again about 20 times a
// second). Each one's core_percent_more is against its own N = 0.
#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <map>
#include <sstream>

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

// The walk's key lines with the typematic repeats of the key pressed last added: the first
// 660 ms after its press, then every 40 ms until it or another key goes down or it comes up.
host::KeyScript with_typematic_repeats(std::istream& in) {
    constexpr double kDelayRetraces = 0.660 * kRetracesPerSecond;
    constexpr double kEveryRetraces = 0.040 * kRetracesPerSecond;
    std::multimap<std::uint64_t, std::string> lines;  // by retrace, in file order
    std::string line, repeating;
    std::uint64_t pressed_at = 0;
    const auto repeat_until = [&](std::uint64_t retrace) {
        if (repeating.empty()) return;
        for (double at = static_cast<double>(pressed_at) + kDelayRetraces;
             at < static_cast<double>(retrace); at += kEveryRetraces) {
            lines.emplace(static_cast<std::uint64_t>(at), "down " + repeating);
        }
    };
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::uint64_t retrace = 0;
        std::string what, key;
        if (line.empty() || line[0] == '#' || !(words >> retrace >> what >> key)) continue;
        if (what == "down" || key == repeating) {
            repeat_until(retrace);
            repeating = what == "down" ? key : "";
            pressed_at = retrace;
        }
        lines.emplace(retrace, what + " " + key);
    }
    std::ostringstream script;
    for (const auto& [retrace, event] : lines) script << retrace << ' ' << event << '\n';
    std::istringstream text(script.str());
    return host::parse_key_script(text, "walk with repeats");
}

host::KeyScript long_walk_with_repeats() {
    std::ifstream in(kWalkKeys);
    return with_typematic_repeats(in);
}

// Past the title and the level screen into ghost mode as the long walk, then east, south, west
// and north held 280 retraces each until the long walk's end.
host::KeyScript held_walk_with_repeats() {
    std::stringstream lines;
    lines << "20 down Space\n23 up Space\n60 down Space\n63 up Space\n200 down N\n203 up N\n";
    const char* const directions[] = {"D", "S", "A", "W"};
    std::uint64_t retrace = 300;
    for (int held = 0; retrace + 280 < 60000; ++held, retrace += 280) {
        const char* key = directions[held % 4];
        lines << retrace << " down " << key << '\n' << retrace + 280 << " up " << key << '\n';
    }
    lines << "60000 down Esc\n60003 up Esc\n";
    return with_typematic_repeats(lines);
}

double without_run_ahead = 0;  // seconds per retrace

void run_ahead(benchmark::State& state, const host::KeyScript& script, double& without) {
    const auto retraces = static_cast<int>(state.range(0));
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
    if (retraces == 0) without = per_retrace;
    state.counters["us_per_retrace"] = per_retrace * 1e6;
    state.counters["core_percent_more"] = (per_retrace - without) * kRetracesPerSecond * 100.0;
    state.counters["restarts_per_s"] =
        static_cast<double>(restarts) / (kWalkRetraces / kRetracesPerSecond);
}
void BM_RunAhead(benchmark::State& state) {
    run_ahead(state, host::load_key_script(kWalkKeys), without_run_ahead);
}
BENCHMARK(BM_RunAhead)
    ->DenseRange(0, 4)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

double typematic_without_run_ahead = 0;
void BM_RunAheadTypematic(benchmark::State& state) {
    run_ahead(state, long_walk_with_repeats(), typematic_without_run_ahead);
}
BENCHMARK(BM_RunAheadTypematic)
    ->DenseRange(0, 4)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

double held_walk_without_run_ahead = 0;
void BM_RunAheadHeldWalk(benchmark::State& state) {
    run_ahead(state, held_walk_with_repeats(), held_walk_without_run_ahead);
}
BENCHMARK(BM_RunAheadHeldWalk)
    ->DenseRange(0, 4)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
