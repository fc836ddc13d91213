// The timeline's figures, in a headless session that serves every retrace as the window does
// (every frame composed, the timeline's steps around the input), on the long walk
// (bench/data/long_walk.keys, about 14 minutes of play):
//   - BM_PlayWithoutHistory / BM_PlayWithHistory: playing with and without the rewind history
//     being kept; the difference per retrace, at 70.086 retraces a second, is the share of a core
//     that keeping history costs (counter core_percent on the latter);
//   - BM_Rewind: rewinding frame by frame from the walk's tenth minute, per frame shown; its
//     counter x_playing is that time over playing's per retrace (the window presents a frame per
//     retrace either way); history_mb is what ten minutes of history take, the rewind's frames
//     included;
//   - BM_UndoLoad / BM_UndoSave: in the walk's fifth minute, a quick save, half a minute on, a
//     quick load of it and a few seconds more; then the undo, timed from its key to the retrace
//     it goes back to played (the load), or to the slot put back (the save), as a window with no
//     trace serves them;
//   - BM_SeekInAnHour: seeks to random retraces of a one-hour recording being watched, each
//     timed from the seek to the target retrace played; keyframes_ahead_s is how long computing
//     them ahead took at the start.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <random>
#include <sstream>

#include "host/base/options.h"
#include "host/input/key_script.h"
#include "host/session/session.h"
#include "host/session/session_states.h"
#include "host/timeline/host_keys.h"
#include "host/timeline/timeline_host.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kRetracesPerSecond = 70.086;

const std::string kWalkKeys = std::string(VOSK_BENCH_DATA) + "/long_walk.keys";

// Serves every retrace as the window does, minus the window: `at_played` runs at each played
// retrace between the timeline's steps.
class BenchFrontEnd final : public host::FrontEnd {
  public:
    BenchFrontEnd(host::Session& session, platform::Pc& pc, host::KeyLog keys,
                  host::TimelineConfig config, bool history, host::SlotStore* slots = nullptr)
        : pc_(pc), states_(session), host_(states_, {}, config, slots), history_(history) {
        for (const host::LoggedKey& key : keys.keys()) live_.push_back(key);
    }

    std::function<void(std::uint64_t retrace)> at_played;
    std::function<void()> while_rewinding;
    host::TimelineHost& host() { return host_; }

    void queue_input(std::uint64_t retrace, platform::KeyboardController& keyboard) override {
        host_.begin_retrace(retrace, keyboard, pc_.last_frame());
        if (host_.rewinding() && while_rewinding) while_rewinding();
        if (!host_.played()) return;
        for (; next_live_ < live_.size() && live_[next_live_].retrace <= retrace; ++next_live_) {
            host_.game_key(live_[next_live_].bytes, live_[next_live_].down, keyboard);
        }
        if (at_played) at_played(retrace);
    }
    void state_loaded(std::uint64_t retrace) override { host_.arrive(retrace, pc_.last_frame()); }
    bool wants_frame(std::uint64_t) override { return host_.wants_frame(Clock::now()); }
    void play(const std::vector<platform::SpeakerChange>&, std::uint64_t) override {}
    void present(const platform::Frame& frame) override {
        benchmark::DoNotOptimize(frame.pixels[0]);
        if (history_) host_.end_retrace();
    }

  private:
    platform::Pc& pc_;
    host::SessionStates states_;
    host::TimelineHost host_;
    bool history_;
    std::vector<host::LoggedKey> live_;
    std::size_t next_live_ = 0;
};

// One session of `keys` played live through the front end; returns the game's exit code.
struct Run {
    explicit Run(const host::KeyLog& keys, host::TimelineConfig config = {}, bool history = true,
                 host::SlotStore* slots = nullptr)
        : session(options(), host::KeyScript{}, pc),
          front(session, pc, keys, config, history, slots) {
        session.set_front_end(&front);
    }
    static host::Options options() {
        host::Options options;  // a window's session: states kept
        options.max_retraces = 2'000'000;
        return options;
    }
    int run() { return session.run(); }

    platform::Pc pc{platform::make_virtual_time()};
    host::Session session;
    BenchFrontEnd front;
};

host::KeyLog walk_keys() {
    static const host::KeyLog keys = [] {
        host::KeyLog log = host::KeyLog::from_script(host::load_key_script(kWalkKeys));
        return log;
    }();
    return keys;
}

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

constexpr double kWalkRetraces = 60003;

double play_walk(benchmark::State& state, bool history) {
    double seconds = 0;
    for (auto _ : state) {
        Run run(walk_keys(), {}, history);
        run.pc.set_calendar_base(1000);
        const auto start = Clock::now();
        run.run();
        seconds = seconds_since(start);
        state.SetIterationTime(seconds);
    }
    state.counters["us_per_retrace"] = seconds / kWalkRetraces * 1e6;
    return seconds / kWalkRetraces;
}

double played_retrace_seconds = 0;

void BM_PlayWithoutHistory(benchmark::State& state) {
    played_retrace_seconds = play_walk(state, false);
}

void BM_PlayWithHistory(benchmark::State& state) {
    const double with = play_walk(state, true);
    if (played_retrace_seconds > 0) {
        state.counters["core_percent"] =
            (with - played_retrace_seconds) * kRetracesPerSecond * 100.0;
    }
}

// Plays the walk to its tenth minute, then holds the rewind key for `frames` frames.
void BM_Rewind(benchmark::State& state) {
    const auto frames = static_cast<int>(state.range(0));
    const std::uint64_t ten_minutes = 42'052;
    double per_frame = 0;
    std::size_t most_bytes = 0;
    for (auto _ : state) {
        host::KeyLog keys = walk_keys();
        keys.cut_after(ten_minutes + 200);
        keys.append({ten_minutes + 200 + frames + 100, {0x01}, true});  // Esc, after the rewind
        keys.append({ten_minutes + 200 + frames + 103, {0x81}, false});
        Run run(keys);
        run.pc.set_calendar_base(1000);
        host::TimelineHost& host = run.front.host();
        int shown = 0;
        Clock::time_point start{};
        const host::KeyUsage backspace = 0x2A;
        run.front.at_played = [&](std::uint64_t retrace) {
            if (retrace != ten_minutes || shown > 0) return;
            start = Clock::now();
            host.host_key(backspace, true, false, Clock::now());
        };
        run.front.while_rewinding = [&] {
            most_bytes = std::max(most_bytes, host.timeline().history_bytes());
            if (shown == frames) return;
            for (; shown < frames; ++shown) {
                const platform::Frame* frame = nullptr;
                if (!host.rewind_step(frame)) return;
                if (frame != nullptr) benchmark::DoNotOptimize(frame->pixels[0]);
            }
            per_frame = seconds_since(start) / frames;
            host.host_key(backspace, false, false, Clock::now());
        };
        run.run();
        state.SetIterationTime(per_frame * frames);
    }
    state.counters["us_per_frame"] = per_frame * 1e6;
    if (played_retrace_seconds > 0)
        state.counters["x_playing"] = per_frame / played_retrace_seconds;
    state.counters["history_mb"] = static_cast<double>(most_bytes) / (1 << 20);
}

host::KeyUsage usage_of(host::HostAction action) {
    for (const host::HostKey& key : host::host_keys()) {
        if (key.action == action) return key.usage;
    }
    return 0;
}

// Plays the walk with slots; in its fifth minute saves, plays on, loads, plays a little, then
// presses `undo` and times it up to the next retrace played.
double time_undo(host::HostAction undo) {
    constexpr std::uint64_t kSave = 5 * 4205, kLoad = kSave + 2100, kUndo = kLoad + 350;
    // The window's slots, on disk (each write synced).
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / "mrvosk-bench-slots";
    std::filesystem::remove_all(folder);
    host::DiskSlots slots{host::StateSlots(folder), host::ResumeState(folder)};
    host::KeyLog keys = walk_keys();
    keys.cut_after(kUndo + 400);
    keys.append({kUndo + 500, {0x01}, true});  // Esc
    keys.append({kUndo + 503, {0x81}, false});
    Run run(keys, {}, true, &slots);
    run.pc.set_calendar_base(1000);
    host::TimelineHost& host = run.front.host();
    const auto press = [&](host::HostAction action) {
        for (const bool down : {true, false}) {
            host.host_key(usage_of(action), down, false, Clock::now());
        }
    };
    Clock::time_point start{};
    double seconds = 0;
    int step = 0;
    run.front.at_played = [&](std::uint64_t) {
        ++step;
        if (step == kSave) press(host::HostAction::quick_save);
        if (step == kLoad) press(host::HostAction::quick_load);
        if (step == kUndo) {
            start = Clock::now();
            press(undo);
            if (undo == host::HostAction::undo_save) seconds = seconds_since(start);
        } else if (step == kUndo + 1 && undo == host::HostAction::undo_load) {
            seconds = seconds_since(start);
        }
    };
    run.run();
    std::filesystem::remove_all(folder);
    return seconds;
}

void undo_benchmark(benchmark::State& state, host::HostAction undo) {
    double worst = 0;
    for (auto _ : state) {
        const double seconds = time_undo(undo);
        worst = std::max(worst, seconds);
        state.SetIterationTime(seconds);
    }
    state.counters["ms_worst"] = worst * 1000;
}

void BM_UndoLoad(benchmark::State& state) {
    undo_benchmark(state, host::HostAction::undo_load);
}

void BM_UndoSave(benchmark::State& state) {
    undo_benchmark(state, host::HostAction::undo_save);
}

// An hour of walking: the long walk's rounds over and over, without its Esc.
host::KeyLog hour_of_keys() {
    const std::uint64_t hour = 252'310;
    host::KeyLog walk = walk_keys();
    host::KeyLog hour_keys;
    const std::uint64_t first_round = 600, round_end = 59'000;
    for (const host::LoggedKey& key : walk.keys()) {
        if (key.retrace < round_end) hour_keys.append(key);
    }
    for (std::uint64_t offset = round_end - first_round; offset + round_end < hour;
         offset += round_end - first_round) {
        for (const host::LoggedKey& key : walk.keys()) {
            if (key.retrace < first_round || key.retrace >= round_end) continue;
            hour_keys.append({key.retrace + offset, key.bytes, key.down});
        }
    }
    return hour_keys;
}

void BM_SeekInAnHour(benchmark::State& state) {
    const host::KeyLog keys = hour_of_keys();
    std::vector<double> seek_ms;
    double ahead_seconds = 0;
    for (auto _ : state) {
        host::Options options = Run::options();
        platform::Pc pc(platform::make_virtual_time());
        pc.set_calendar_base(1000);
        host::Session session(options, host::KeyScript{}, pc);
        host::SessionStates states(session);
        // Watching: the front end plays the keys as the recording, computing keyframes ahead.
        struct Watch final : host::FrontEnd {
            Watch(host::SessionStates& s, platform::Pc& p, host::KeyLog k)
                : pc(p), host(s, std::move(k), {}, nullptr) {}
            void queue_input(std::uint64_t retrace, platform::KeyboardController& kb) override {
                host.begin_retrace(retrace, kb, pc.last_frame());
                if (host.played() && on_played) on_played(retrace);
            }
            void state_loaded(std::uint64_t retrace) override {
                host.arrive(retrace, pc.last_frame());
            }
            bool wants_frame(std::uint64_t) override { return host.wants_frame(Clock::now()); }
            void play(const std::vector<platform::SpeakerChange>&, std::uint64_t) override {}
            void present(const platform::Frame&) override { host.end_retrace(); }
            platform::Pc& pc;
            host::TimelineHost host;
            std::function<void(std::uint64_t)> on_played;
        } watch(states, pc, keys);
        session.set_front_end(&watch);
        std::mt19937 random(7);
        const auto start = Clock::now();
        Clock::time_point seek_start{};
        std::uint64_t target = 0;
        int seeks = 0;
        watch.on_played = [&](std::uint64_t retrace) {
            host::Timeline& timeline = watch.host.timeline();
            if (retrace == 1) return;  // the keyframes ahead are computed after this one
            if (target == 0) {
                ahead_seconds = seconds_since(start);
            } else if (retrace == target) {
                seek_ms.push_back(seconds_since(seek_start) * 1000);
            } else {
                return;
            }
            if (++seeks > 40) throw platform::PowerOff{0};
            target = 2 + random() % (keys.last_retrace() - 2);
            seek_start = Clock::now();
            timeline.seek_to(target);
        };
        session.run();
        state.SetIterationTime(seconds_since(start));
    }
    std::sort(seek_ms.begin(), seek_ms.end());
    double total = 0;
    for (const double ms : seek_ms) total += ms;
    state.counters["seek_ms_mean"] = total / static_cast<double>(seek_ms.size());
    state.counters["seek_ms_max"] = seek_ms.back();
    state.counters["keyframes_ahead_s"] = ahead_seconds;
}

}  // namespace

BENCHMARK(BM_PlayWithoutHistory)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PlayWithHistory)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Rewind)->Arg(2000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_UndoLoad)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_UndoSave)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SeekInAnHour)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
