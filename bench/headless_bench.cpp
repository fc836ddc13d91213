// Headless play as `mrvosk --headless --time 1000 --keys bench/data/long_walk.keys [--trace F]`
// runs it: the same options parsed from the same words, the host's own headless runner with its
// frame filter, key script and outputs. Each run is a child process, as the program is, so the
// game starts from its load-time state every time; the child's standard output is thrown away.
//
// Counters: frame-loop passes per wall second, and how many times faster than the 70 Hz display
// the machine went. The pass count comes from the trace of one run before timing.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/base/options.h"
#include "host/session/runs.h"
#include "platform/display_timeline.h"

namespace {

const std::string kWalkKeys = std::string(VOSK_BENCH_DATA) + "/long_walk.keys";
constexpr double kWalkRetraces = 60003;  // the script's Esc release ends the run there

std::vector<std::string> walk_arguments(const std::string& trace_path) {
    std::vector<std::string> args = {"--headless", "--time", "1000", "--keys", kWalkKeys};
    if (!trace_path.empty()) args.insert(args.end(), {"--trace", trace_path});
    return args;
}

// Runs the program's headless path in a child; returns the wall seconds it took.
double run_headless_child(const std::vector<std::string>& args) {
    const host::Options options = host::parse_options(args);
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        const int null_output = open("/dev/null", O_WRONLY);
        dup2(null_output, STDOUT_FILENO);
        int code = 3;
        try {
            code = host::run_headless(options);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "headless run failed: %s\n", error.what());
        }
        std::fflush(stdout);
        _exit(code);
    }
    int status = 0;
    waitpid(child, &status, 0);
    const auto end = std::chrono::steady_clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error("the headless run did not end normally");
    }
    return std::chrono::duration<double>(end - start).count();
}

std::string trace_path() {
    return "/tmp/vosk_bench_walk_" + std::to_string(getpid()) + ".jsonl";
}

double passes_in_walk() {
    static const double passes = [] {
        const std::string path = trace_path();
        run_headless_child(walk_arguments(path));
        std::ifstream trace(path);
        double count = 0;
        for (std::string line; std::getline(trace, line);) {
            if (line.starts_with("{\"type\":\"pass\"")) ++count;
        }
        std::remove(path.c_str());
        return count;
    }();
    return passes;
}

void time_walk(benchmark::State& state, bool with_trace) {
    const double passes = passes_in_walk();
    const std::string trace = with_trace ? trace_path() : "";
    double seconds = 0;
    for (auto _ : state) {
        const double run = run_headless_child(walk_arguments(trace));
        state.SetIterationTime(run);
        seconds += run;
    }
    if (with_trace) std::remove(trace.c_str());
    const double runs = static_cast<double>(state.iterations());
    const double played_seconds =
        kWalkRetraces * platform::timeline::kDotsPerFrame / platform::timeline::kDotClockHz;
    state.counters["passes_per_second"] = passes * runs / seconds;
    state.counters["x_real_time"] = played_seconds * runs / seconds;
}

void BM_HeadlessWalk(benchmark::State& state) {
    time_walk(state, false);
}
void BM_HeadlessWalkWithTrace(benchmark::State& state) {
    time_walk(state, true);
}
BENCHMARK(BM_HeadlessWalk)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_HeadlessWalkWithTrace)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
