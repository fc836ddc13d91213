// A stand-in for a session, for the timeline's own tests: a "machine" whose whole state is a
// retrace number, a running value every retrace and every key byte feed, and the keyboard's
// queue. Like the real one it serves retraces one after the other, takes keys at a retrace's
// start and has them felt in the retrace after; a state loaded during a retrace is taken back
// after it, and the state's own retrace is served again, without its input (which the state
// holds). Its trace, like a session's, is cut back when a state is loaded.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <stdexcept>
#include <vector>

#include "host/timeline/host_keys.h"
#include "host/timeline/timeline.h"
#include "host/timeline/timeline_host.h"
#include "memory_slots.h"
#include "platform/frame.h"
#include "platform/keyboard_controller.h"

namespace host::test {

class FakeRun final : public TimelineMachine {
  public:
    struct State {
        std::uint64_t retrace = 0;
        std::uint64_t value = 0;
        std::vector<std::uint8_t> queued;
    };

    std::vector<std::uint8_t> save_state() override {
        ++saves;
        State state{retrace, value, drain_copy()};
        std::vector<std::uint8_t> bytes(16 + state.queued.size());
        std::memcpy(bytes.data(), &state.retrace, 8);
        std::memcpy(bytes.data() + 8, &state.value, 8);
        std::copy(state.queued.begin(), state.queued.end(), bytes.begin() + 16);
        return bytes;
    }
    std::uint64_t state_retrace(std::span<const std::uint8_t> bytes) override {
        if (bytes.size() < 16) throw std::runtime_error("not a state");
        std::uint64_t at = 0;
        std::memcpy(&at, bytes.data(), 8);
        return at;
    }
    void load_state(std::span<const std::uint8_t> bytes) override {
        if (bytes.size() < 16) throw std::runtime_error("not a state");
        State state;
        std::memcpy(&state.retrace, bytes.data(), 8);
        std::memcpy(&state.value, bytes.data() + 8, 8);
        state.queued.assign(bytes.begin() + 16, bytes.end());
        pending_ = state;
        ++loads;
    }

    // Serves the next retrace, or the retrace of a state loaded during the last one (then
    // `arrived` is set). Returns it.
    std::uint64_t next_retrace() {
        arrived = pending_.has_value();
        if (pending_) {
            retrace = pending_->retrace;
            value = pending_->value;
            keyboard = platform::KeyboardController{};
            for (std::uint8_t byte : pending_->queued) keyboard.enqueue(byte);
            trace.erase(trace.upper_bound(retrace), trace.end());
            pending_.reset();
            return retrace;
        }
        ++retrace;
        while (keyboard.irq_pending()) {
            keyboard.begin_service();
            value = value * 131 + keyboard.read_data();
            keyboard.write_pic_command(0x20);
        }
        value = value * 1'000'003 + retrace;
        trace[retrace] = value;
        return retrace;
    }
    // The frame filter's part: a picture of the value, a new version when it changed.
    void compose() {
        const auto pixel = static_cast<std::uint32_t>(value);
        if (frame.pixels[0] != pixel) ++frame.version;
        frame.pixels[0] = pixel;
    }

    std::uint64_t retrace = 0;
    std::uint64_t value = 0;
    bool arrived = false;
    platform::KeyboardController keyboard;
    platform::Frame frame;
    std::map<std::uint64_t, std::uint64_t> trace;
    int saves = 0, loads = 0;

  private:
    std::vector<std::uint8_t> drain_copy() {
        std::vector<std::uint8_t> bytes;
        platform::KeyboardController copy = keyboard;
        while (copy.irq_pending()) {
            copy.begin_service();
            bytes.push_back(copy.read_data());
            copy.write_pic_command(0x20);
        }
        return bytes;
    }

    std::optional<State> pending_;
};

// The recording as a list, for a straight run of it.
struct RecordingCopy final : TimelineRecording {
    void append(const LoggedKey& key) override { keys.push_back(key); }
    void rewrite(std::span<const LoggedKey> now) override { keys.assign(now.begin(), now.end()); }
    void cannot_replay(std::span<const LoggedKey> now) override {
        rewrite(now);
        ++said_it_cannot_replay;
    }
    std::vector<LoggedKey> keys;
    int said_it_cannot_replay = 0;
};

// The trace of a straight run of `keys` to retrace `last`.
inline std::map<std::uint64_t, std::uint64_t> straight_trace(const std::vector<LoggedKey>& keys,
                                                             std::uint64_t last) {
    FakeRun run;
    std::size_t next = 0;
    while (run.retrace < last) {
        const std::uint64_t retrace = run.next_retrace();
        for (; next < keys.size() && keys[next].retrace <= retrace; ++next) {
            for (std::uint8_t byte : keys[next].bytes) run.keyboard.enqueue(byte);
        }
    }
    return run.trace;
}

}  // namespace host::test
