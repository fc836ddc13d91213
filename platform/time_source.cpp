#include "platform/time_source.h"

#include <chrono>
#include <thread>

#include "platform/display_timeline.h"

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
        const Clock::time_point due = origin_ + nanoseconds_from_dots(now);
        const Clock::time_point wall = Clock::now();
        if (due > wall) {
            std::this_thread::sleep_until(due);
        } else if (wall - due > kLargestLag) {
            origin_ += wall - due;
        }
    }

  private:
    using Clock = std::chrono::steady_clock;
    static constexpr auto kLargestLag = std::chrono::milliseconds(100);
    static std::chrono::nanoseconds nanoseconds_from_dots(std::uint64_t dots) {
        const auto ns =
            static_cast<unsigned __int128>(dots) * 1'000'000'000u / timeline::kDotClockHz;
        return std::chrono::nanoseconds(static_cast<std::int64_t>(ns));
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
