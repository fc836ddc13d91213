// The core's cost in a frontend: the walk of bench/data/long_walk.keys (60,003 retraces, the
// camera scrolling all the time) played through the keyboard callback, every retro_run timed
// alone. With save states, also the time of a serialize and an unserialize (every 100th retrace,
// a state taken and loaded straight back, as run-ahead does; and the same state loaded into a
// second copy of the core, which reads it from its bytes), the state's size, and what RetroArch's
// run-ahead of one frame asks of the core for each shown frame (an unserialize, a frame run unseen,
// a serialize, the frame run and shown) as a share of one core at 70.086 frames a second.
//
//   libretro_timing CORE KEYS [RUNS]     (RUNS: stop after that many retro_runs)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/libretro/state_buffer.h"
#include "platform/display_timeline.h"
#include "tools/libretro_frontend/frontend.h"

namespace {

using Clock = std::chrono::steady_clock;
using libretro_frontend::Frontend;

double microseconds(Clock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
}

struct Spread {
    double median, p99, max, mean;
};

Spread spread_of(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    double sum = 0;
    for (double t : times) sum += t;
    const auto at = [&times](double q) {
        return times[std::min(times.size() - 1, static_cast<std::size_t>(q * times.size()))];
    };
    return {at(0.5), at(0.99), times.back(), sum / times.size()};
}

void print(const char* what, const Spread& s) {
    std::printf("%-34s median %8.1f us  p99 %8.1f us  max %8.1f us  mean %8.1f us\n", what,
                s.median, s.p99, s.max, s.mean);
}

template <typename Step>
double time_of(Step step) {
    const Clock::time_point start = Clock::now();
    step();
    return microseconds(Clock::now() - start);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: libretro_timing CORE KEYS [RUNS]\n");
        return 2;
    }
    std::ifstream keys_file(argv[2]);
    std::stringstream keys;
    keys << keys_file.rdbuf();
    const std::vector<libretro_frontend::KeyPress> script =
        libretro_frontend::key_presses(keys.str());
    const std::uint64_t limit = argc > 3 ? std::stoull(argv[3]) : ~std::uint64_t{0};

    Frontend core(argv[1], "/tmp/mrvosk_libretro_timing.so", 1000);
    const bool states = core.serialize_size() > 0;
    // A second copy takes each state from its bytes, as a rewind, netplay or a state file does.
    Frontend reader(argv[1], "/tmp/mrvosk_libretro_timing_reader.so", 1000);
    reader.run();
    std::vector<double> runs, serializes, unserializes, reads;
    std::size_t largest_file = 0;
    std::size_t next = 0;
    while (!core.shutdown_asked() && core.runs() < limit) {
        for (; next < script.size() && script[next].retrace <= core.runs() + 1; ++next) {
            core.key_event(script[next].retro_key, script[next].down);
        }
        if (states && core.runs() % 100 == 50) {
            // A state of this retrace, and back to it: the run goes on as before.
            std::vector<std::uint8_t> state;
            serializes.push_back(time_of([&] { state = core.serialize(); }));
            if (const auto buffer = host::libretro::read_state_buffer(state)) {
                largest_file = std::max(largest_file, buffer->state_file.size());
            }
            unserializes.push_back(time_of([&] { core.unserialize(state); }));
            reads.push_back(time_of([&] { reader.unserialize(state); }));
        }
        runs.push_back(time_of([&] { core.run(); }));
    }
    std::printf("%zu retro_runs\n", runs.size());
    print("retro_run", spread_of(runs));
    if (states) {
        std::printf("state buffer %zu bytes, the state file in it at most %zu bytes\n",
                    core.serialize_size(), largest_file);
        print("retro_serialize", spread_of(serializes));
        print("retro_unserialize", spread_of(unserializes));
        print("retro_unserialize, from the bytes", spread_of(reads));
        // Each shown frame: the state of the last real frame loaded, the next frame run unseen and
        // saved, the frame ahead of it run and shown.
        const double per_frame =
            2 * spread_of(runs).mean + spread_of(serializes).mean + spread_of(unserializes).mean;
        std::printf(
            "run-ahead of one frame: %.1f us a shown frame, %.2f %% of a core at 70.086 Hz\n",
            per_frame, per_frame * 70.086 / 1e4);
    }
    return 0;
}
