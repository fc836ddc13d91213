#include "platform/time_source.h"

#include <chrono>
#include <thread>

#include "platform/display_timeline.h"
#include "platform/exact_scale.h"

namespace platform {

namespace {

// Virtual time held back to the wall clock: the machine runs exactly as it does headless, and
// whenever a program waits for the display it also waits until the wall clock has caught up. So a
// window session is the same run, retrace for retrace, as its key script replayed headless, and
// waiting really sleeps. Time lost to a stall (the process descheduled, the window dragged) is
// dropped instead of being made up in a rush.
class PacedTime final : public TimeSource {
  public:
    PacedTime() : origin_(Clock::now()) {}

  protected:
    void pace(std::uint64_t now) override {
        const Clock::time_point due = origin_ + wall_time_of(now);
        const Clock::time_point wall = Clock::now();
        if (due > wall) {
            std::this_thread::sleep_until(due);
        } else if (wall - due > kLargestLag) {
            origin_ += wall - due;
        }
    }

    void restart_pacing() override { origin_ = Clock::now() - wall_time_of(now()); }

  private:
    using Clock = std::chrono::steady_clock;
    static constexpr auto kLargestLag = std::chrono::milliseconds(100);
    static constexpr std::uint64_t kNanosecondsPerSecond = 1'000'000'000;
    static std::chrono::nanoseconds nanoseconds_from_dots(std::uint64_t dots) {
        // Exact up to 2.3e17 dots (290 years), past which the count leaves the int64 anyway.
        const std::uint64_t ns = scale_exactly<kNanosecondsPerSecond, timeline::kDotClockHz>(dots);
        return std::chrono::nanoseconds(static_cast<std::int64_t>(ns));
    }

    // The wall-clock time virtual time `dots` takes at the present speed.
    std::chrono::nanoseconds wall_time_of(std::uint64_t dots) const {
        const std::chrono::nanoseconds virtual_time = nanoseconds_from_dots(dots);
        if (speed() == 1.0) return virtual_time;
        return std::chrono::nanoseconds(
            static_cast<std::int64_t>(static_cast<double>(virtual_time.count()) / speed()));
    }

    Clock::time_point origin_;
};

}  // namespace

std::unique_ptr<TimeSource> make_virtual_time() {
    return std::make_unique<TimeSource>();
}

std::unique_ptr<TimeSource> make_paced_time() {
    return std::make_unique<PacedTime>();
}

}  // namespace platform
