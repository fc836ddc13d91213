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
// Paced but behind (the start, a busy phone), the page still gets the thread this often: a
// longer task would hold up its input and its drawing.
constexpr double kLongestPacedTaskMs = 10.0;
// Unpaced, the page still gets the thread this often, to draw and take keys. The clock is read
// only every so many waits: a run at full speed waits hundreds of thousands of times a second.
constexpr double kFastSliceMs = 12.0;
constexpr unsigned kWaitsPerClockRead = 64;

}  // namespace

double PageTime::ms_from_dots(std::uint64_t dots) {
    return static_cast<double>(dots) * 1000.0 /
           static_cast<double>(platform::timeline::kDotClockHz);
}

void PageTime::restart_clock() {
    origin_ms_ = emscripten_get_now() - ms_from_dots(paced_to_);
    last_yield_ms_ = emscripten_get_now();
}

void PageTime::start_after_page_turn() {
    page_wait(0.0);
    restart_clock();
}

PageTime::PageTime(Pacing pacing, std::function<bool()> hand_over)
    : pacing_(pacing),
      hand_over_(std::move(hand_over)),
      origin_ms_(emscripten_get_now()),
      last_yield_ms_(origin_ms_) {}

// A speed other than real time (the player's) or the end of a silent replay: the page's clock
// goes on from the present.
void PageTime::restart_pacing() {
    origin_ms_ = emscripten_get_now() - ms_from_dots(now()) / speed();
}

void PageTime::pace(std::uint64_t now) {
    paced_to_ = now;
    for (double ms; hold_ && (ms = hold_()) >= 0.0;) {
        page_wait(ms);
        restart_pacing();
    }
    if (pacing_ == Pacing::fast) {
        if (!yield_due_) {
            if (++waits_ % kWaitsPerClockRead != 0) return;
            if (emscripten_get_now() - last_yield_ms_ < kFastSliceMs) return;
            yield_due_ = true;
        }
        // Not yet if the frame to show is not composed: it will be at the next retrace.
        if (yield_for(0.0)) yield_due_ = false;
        return;
    }
    const double wall = emscripten_get_now();
    const double due = origin_ms_ + ms_from_dots(now) / speed();
    if (due - wall >= kShortestWaitMs) {
        yield_for(due - wall);
    } else if (wall - due > kLargestLagMs) {
        origin_ms_ += wall - due;
    } else if (wall - last_yield_ms_ >= kLongestPacedTaskMs) {
        yield_for(0.0);
    }
}

bool PageTime::yield_for(double milliseconds) {
    if (hand_over_ && !hand_over_()) return false;
    page_wait(milliseconds);
    last_yield_ms_ = emscripten_get_now();
    return true;
}

}  // namespace host::web
