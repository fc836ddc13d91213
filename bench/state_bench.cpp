// Saved states of a level in play, on the long walk (bench/data/long_walk.keys: ghost mode, the
// camera scrolling all the time): how many bytes a state takes, how long saving one takes, and
// how long taking one back takes from the file's bytes to the state's retrace: decoding, putting
// the machine and the game back at the start point and replaying silently to the retrace (with a
// fresh machine and session around it, as a run started with --load-state has).
//
// Counters: `bytes` (the state file), `replayed` (retraces from the start point to the state).
#include <benchmark/benchmark.h>

#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "host/input/key_script.h"
#include "host/session/session.h"
#include "host/state/saved_state.h"
#include "host/state/zlib_stream.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

const host::KeyScript& walk_script() {
    static const host::KeyScript script = [] {
        std::ifstream in(std::string(VOSK_BENCH_DATA) + "/long_walk.keys");
        return host::parse_key_script(in, "long_walk.keys");
    }();
    return script;
}

// Calls `at_retrace` from the front end at every retrace the run serves live; it may end the run
// by throwing platform::PowerOff.
class Probe final : public host::FrontEnd {
  public:
    using Callback = std::function<void(std::uint64_t retrace)>;
    explicit Probe(Callback at_retrace) : at_retrace_(std::move(at_retrace)) {}
    void queue_input(std::uint64_t retrace, platform::KeyboardController&) override {
        at_retrace_(retrace);
    }
    void play(const std::vector<platform::SpeakerChange>&, std::uint64_t) override {}
    void present(const platform::Frame&) override {}
    bool wants_frame(std::uint64_t) override { return false; }

  private:
    Callback at_retrace_;
};

// One walk on a fresh machine, ended by the callback (or the script's Esc).
void walk(const std::optional<Bytes>& start, const Probe::Callback& at_retrace,
          host::Session** session_out = nullptr) {
    host::Options options;  // no headless default limit; the session keeps states
    platform::Pc pc(platform::make_virtual_time());
    pc.set_calendar_base(1000);
    host::Session session(options, walk_script(), pc);
    if (session_out != nullptr) *session_out = &session;
    Probe probe(at_retrace);
    session.set_front_end(&probe);
    if (start) session.load_state(*start);
    session.run();
}

const Bytes& state_at(std::uint64_t retrace) {
    static std::map<std::uint64_t, Bytes> states;
    Bytes& bytes = states[retrace];
    if (bytes.empty()) {
        host::Session* session = nullptr;
        walk(
            std::nullopt,
            [&](std::uint64_t r) {
                if (r != retrace) return;
                bytes = session->save_state();
                throw platform::PowerOff{0};
            },
            &session);
    }
    return bytes;
}

void count_state(benchmark::State& st, const Bytes& bytes) {
    const host::SavedState state = host::decode_state(bytes);
    st.counters["bytes"] = static_cast<double>(bytes.size());
    st.counters["replayed"] = static_cast<double>(state.retrace - state.start.machine.retraces);
}

void BM_StateSave(benchmark::State& st) {
    const auto retrace = static_cast<std::uint64_t>(st.range(0));
    host::Session* session = nullptr;
    Bytes bytes;
    walk(
        std::nullopt,
        [&](std::uint64_t r) {
            if (r != retrace) return;
            for (auto _ : st) {
                bytes = session->save_state();
                benchmark::DoNotOptimize(bytes.data());
            }
            throw platform::PowerOff{0};
        },
        &session);
    count_state(st, bytes);
}

void BM_StateLoad(benchmark::State& st) {
    const auto retrace = static_cast<std::uint64_t>(st.range(0));
    const Bytes& bytes = state_at(retrace);
    for (auto _ : st) {
        // The retrace after the state's is the first one served live: the load is done.
        walk(bytes, [](std::uint64_t) { throw platform::PowerOff{0}; });
    }
    count_state(st, bytes);
}

// The two checksums a state file carries (the zlib stream's Adler-32 and the file's CRC-32), over
// the bytes of a stored state of the walk, as a libretro core's save and load run them: the most
// of what a run-ahead in one instance costs beyond the game.
void BM_StateChecksum(benchmark::State& st) {
    const Bytes bytes =
        host::encode_state(host::decode_state(state_at(21031)), host::StateCompression::stored);
    const bool crc = st.range(0) == 1;
    for (auto _ : st) {
        benchmark::DoNotOptimize(crc ? host::crc32(bytes) : host::adler32(bytes));
    }
    st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations() * bytes.size()));
    st.SetLabel(crc ? "crc32" : "adler32");
}

// Retraces of the walk, each in a pass like any other: a minute, five and ten minutes in.
BENCHMARK(BM_StateSave)->Arg(4217)->Arg(21031)->Arg(42043)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StateChecksum)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StateLoad)->Arg(4217)->Arg(21031)->Arg(42043)->Unit(benchmark::kMicrosecond);

}  // namespace
