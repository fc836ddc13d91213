#include "platform/time_source.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/display_timeline.h"

namespace platform {

namespace {

class VirtualTime final : public TimeSource {
  public:
    std::uint64_t now() const override { return now_; }
    void spend(std::uint64_t dots) override { now_ += dots; }
    void sleep_until(std::uint64_t dots) override { now_ = std::max(now_, dots); }
    bool is_virtual() const override { return true; }

  private:
    std::uint64_t now_ = 0;
};

// The wall clock since power-on, in dots. Waiting really sleeps, so a program that spends its
// life polling the retrace bit costs almost no CPU.
class RealTime final : public TimeSource {
  public:
    RealTime() : start_(Clock::now()) {}

    std::uint64_t now() const override {
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start_);
        return dots_from_nanoseconds(static_cast<std::uint64_t>(elapsed.count()));
    }
    void spend(std::uint64_t) override {}
    void sleep_until(std::uint64_t dots) override {
        const auto ns =
            static_cast<unsigned __int128>(dots) * 1'000'000'000u / timeline::kDotClockHz;
        std::this_thread::sleep_until(start_ +
                                      std::chrono::nanoseconds(static_cast<std::int64_t>(ns)));
    }
    bool is_virtual() const override { return false; }

  private:
    using Clock = std::chrono::steady_clock;
    static std::uint64_t dots_from_nanoseconds(std::uint64_t ns) {
        return static_cast<std::uint64_t>(static_cast<unsigned __int128>(ns) *
                                          timeline::kDotClockHz / 1'000'000'000u);
    }
    Clock::time_point start_;
};

}  // namespace

std::unique_ptr<TimeSource> make_virtual_time() {
    return std::make_unique<VirtualTime>();
}
std::unique_ptr<TimeSource> make_real_time() {
    return std::make_unique<RealTime>();
}

}  // namespace platform
