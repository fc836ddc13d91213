// The cost of a state from another version: `mrvosk --load-state FILE --replay-old-state` plays
// its run again from power-on through the keys it carries. The state here is ten minutes into
// bench/data/long_walk.keys (retrace 42,050), as a slot of a build that calls itself 0.9.0
// would hold it; each replay is a child process, so the game starts from its load-time state.
//
// BM_ReplayOlderStateOffered replays the same state as the window and the page do when the
// player takes their offer: in the running process, the game's variables set aside around it.
//
// Counter: milliseconds of replay per minute of play.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/base/options.h"
#include "host/input/key_script.h"
#include "host/session/replay_older.h"
#include "host/session/runs.h"
#include "host/state/byte_order.h"
#include "host/state/saved_state.h"
#include "host/state/zlib_stream.h"
#include "platform/display_timeline.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

const std::string kWalkKeys = std::string(VOSK_BENCH_DATA) + "/long_walk.keys";
constexpr std::uint64_t kAt = 42'050;

// Runs `work` in a child with its standard streams thrown away; returns the wall seconds.
template <typename Work>
double in_child(const Work& work) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        const int null_output = open("/dev/null", O_WRONLY);
        dup2(null_output, STDOUT_FILENO);
        dup2(null_output, STDERR_FILENO);
        int code = 3;
        try {
            code = work();
        } catch (const std::exception&) {
        }
        _exit(code);
    }
    int status = 0;
    waitpid(child, &status, 0);
    const auto end = std::chrono::steady_clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error("the child did not end normally");
    }
    return std::chrono::duration<double>(end - start).count();
}

Bytes read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The sections of `state` under another program version's name.
Bytes as_written_by(const Bytes& state, const std::string& version) {
    const std::size_t name_length = state[10];
    host::ByteWriter file;
    file.put_bytes(std::span(state).first(10));
    file.put(static_cast<std::uint8_t>(version.size()));
    file.put_bytes(
        std::span(reinterpret_cast<const std::uint8_t*>(version.data()), version.size()));
    file.put_bytes(std::span(state).subspan(11 + name_length, state.size() - 11 - name_length - 4));
    file.put(host::crc32(file.bytes()));
    return file.bytes();
}

// Ten minutes into the walk, with the walk's keys up to there, as another version's slot.
std::string older_state_file() {
    const std::string bare = "/tmp/vosk_bench_bare_" + std::to_string(getpid()) + ".state";
    const std::string older = "/tmp/vosk_bench_older_" + std::to_string(getpid()) + ".state";
    const host::Options save =
        host::parse_options({"--headless", "--time", "1000", "--keys", kWalkKeys, "--save-state",
                             std::to_string(kAt) + ":" + bare});
    in_child([&] { return host::run_headless(save); });
    host::SavedState state = host::decode_state(read_bytes(bare));
    std::remove(bare.c_str());
    host::RunOrigin origin{1000, {}};
    const host::KeyScript keys = host::load_key_script(kWalkKeys);
    for (const host::KeyEvent& key : keys.events()) {
        if (key.retrace > kAt) break;
        origin.keys.push_back({key.retrace, key.bytes, (key.bytes.back() & 0x80) == 0});
    }
    state.origin = origin;
    const Bytes file = as_written_by(host::encode_state(state), "0.9.0");
    std::ofstream(older, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()),
               static_cast<std::streamsize>(file.size()));
    return older;
}

void BM_ReplayOlderState(benchmark::State& state) {
    const std::string path = older_state_file();
    const host::Options options =
        host::parse_options({"--headless", "--load-state", path, "--replay-old-state"});
    double seconds = 0;
    for (auto _ : state) {
        const double run = in_child([&] { return host::read_start_state(options) ? 0 : 4; });
        state.SetIterationTime(run);
        seconds += run;
    }
    std::remove(path.c_str());
    const double minutes = static_cast<double>(kAt) * platform::timeline::kDotsPerFrame /
                           platform::timeline::kDotClockHz / 60;
    state.counters["ms_per_minute_of_play"] =
        1000 * seconds / static_cast<double>(state.iterations()) / minutes;
}
BENCHMARK(BM_ReplayOlderState)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_ReplayOlderStateOffered(benchmark::State& state) {
    const std::string path = older_state_file();
    const host::OlderState older = host::decode_older_state(read_bytes(path));
    std::remove(path.c_str());
    double seconds = 0;
    for (auto _ : state) {
        const host::OlderReplay replay = host::replay_older_state(older);
        if (replay.outcome != host::OlderReplay::Outcome::same) {
            state.SkipWithError("the replay did not reach the file's own state");
            return;
        }
        seconds += replay.seconds;
    }
    const double minutes = static_cast<double>(kAt) * platform::timeline::kDotsPerFrame /
                           platform::timeline::kDotClockHz / 60;
    state.counters["ms_per_minute_of_play"] =
        1000 * seconds / static_cast<double>(state.iterations()) / minutes;
}
BENCHMARK(BM_ReplayOlderStateOffered)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
