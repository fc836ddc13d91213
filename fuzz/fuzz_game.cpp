// The whole game fed from the keyboard. The input is the calendar time (4 bytes, little-endian
// seconds), then pairs of (retraces to wait, raw set-1 byte); only the low 5 bits of the wait
// count, so that a short input is a short game. Once the bytes run out, Esc is
// tapped, then B every few retraces until the game has ended (the title and level screens wait
// for a key). Every frame-loop pass is checked; each input starts from the game's load state.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_failure.h"
#include "fuzz/game_invariants.h"
#include "platform/pc.h"
#include "shell/reset.h"
#include "shell/startup.h"
#include "shell/trace.h"

namespace {

constexpr std::uint8_t kEsc = 0x01;
constexpr std::uint8_t kB = 0x30;
constexpr std::uint8_t kBreak = 0x80;
constexpr std::uint8_t kDeltaMask = 0x1F;
// After the last byte: Esc, then a B tap every kTapEvery retraces, at most kGiveUpAfter.
constexpr std::uint64_t kTapEvery = 4;
constexpr std::uint64_t kGiveUpAfter = 20'000;

struct KeyAt {
    std::uint64_t retrace;
    std::uint8_t byte;
};

class FuzzedGame final : public vosk::TraceListener {
  public:
    FuzzedGame(const std::uint8_t* data, std::size_t size) {
        std::uint32_t seconds = 0;
        for (std::size_t i = 0; i < 4 && i < size; ++i)
            seconds |= std::uint32_t{data[i]} << (8 * i);
        pc_.set_calendar_base(seconds);
        std::uint64_t retrace = 1;
        for (std::size_t i = 4; i + 1 < size; i += 2) {
            retrace += data[i] & kDeltaMask;
            keys_.push_back({retrace, data[i + 1]});
        }
        input_ends_ = retrace;
        pc_.set_output_sink([](std::string_view) {});
        pc_.set_frame_filter([](std::uint64_t) { return false; });
        pc_.set_retrace_listener(
            [this](std::uint64_t r, const platform::Frame&) { on_retrace(r); });
    }

    void run() {
        vosk::set_trace_listener(this);
        try {
            vosk::game_main(pc_);
        } catch (const platform::PowerOff&) {
            // Gave up on a game that would not end; what it did so far was checked.
        }
        vosk::set_trace_listener(nullptr);
    }

    void on_level_populated() override {}
    void on_frame_pass() override {
        const std::string problem = invariants_.check(pc_.keyboard().queued(), fed_);
        fed_ = 0;
        if (problem.empty()) return;
        vosk_fuzz::finding("invariant broken at retrace " + std::to_string(pc_.retraces()) + ": " +
                           problem);
    }

  private:
    void feed(std::uint8_t byte) {
        pc_.keyboard().enqueue(byte);
        ++fed_;
    }

    void on_retrace(std::uint64_t retrace) {
        for (; next_ < keys_.size() && keys_[next_].retrace <= retrace; ++next_) {
            feed(keys_[next_].byte);
        }
        if (retrace <= input_ends_) return;
        const std::uint64_t after = retrace - input_ends_;
        if (after == 1) {
            feed(kEsc);
            feed(kEsc | kBreak);
        } else if (after % kTapEvery == 0) {
            feed(kB);
            feed(kB | kBreak);
        }
        if (after > kGiveUpAfter) throw platform::PowerOff{1};
    }

    platform::Pc pc_;
    std::vector<KeyAt> keys_;
    std::size_t next_ = 0;
    std::uint64_t input_ends_ = 0;
    std::size_t fed_ = 0;
    vosk_fuzz::GameInvariants invariants_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vosk::reset_to_load_state();
    FuzzedGame game(data, size);
    game.run();
    return 0;
}
