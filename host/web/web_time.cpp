#include "host/web/web_time.h"

#include <emscripten.h>

#include "platform/display_timeline.h"

// Gives the thread back to the browser for `ms` milliseconds (0: just long enough for the page
// to handle its events). Defined in page_library.js: a timer for real waits, a message-channel
// wake-up for the short ones, because the browser clamps nested timers to 4 ms.
extern "C" void page_wait(double ms);

namespace host::web {
namespace {

// Waits shorter than this are not worth a trip through the event loop (a timer cannot do them
// anyway); the next wait makes the time up.
constexpr double kShortestWaitMs = 1.0;
// Behind by more than this (a background tab, a stall): drop the time instead of rushing.
constexpr double kLargestLagMs = 100.0;
// Unpaced, the page still gets the thread this often, to draw and take keys.
constexpr double kFastSliceMs = 12.0;

double ms_from_dots(std::uint64_t dots) {
    return static_cast<double>(dots) * 1000.0 /
           static_cast<double>(platform::timeline::kDotClockHz);
}

}  // namespace

PageTime::PageTime(Pacing pacing, std::function<void()> before_yield)
    : pacing_(pacing),
      before_yield_(std::move(before_yield)),
      origin_ms_(emscripten_get_now()),
      last_yield_ms_(origin_ms_) {}

void PageTime::pace(std::uint64_t now) {
    const double wall = emscripten_get_now();
    if (pacing_ == Pacing::fast) {
        if (wall - last_yield_ms_ >= kFastSliceMs) yield_for(0.0);
        return;
    }
    const double due = origin_ms_ + ms_from_dots(now);
    if (due - wall >= kShortestWaitMs) {
        yield_for(due - wall);
    } else if (wall - due > kLargestLagMs) {
        origin_ms_ += wall - due;
    }
}

void PageTime::yield_for(double milliseconds) {
    if (before_yield_) before_yield_();
    page_wait(milliseconds);
    last_yield_ms_ = emscripten_get_now();
}

}  // namespace host::web
