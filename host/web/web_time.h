// The page's clock: virtual time, exactly as in the other hosts, with the waits handed to the
// browser. A page cannot block, so wherever the machine would sleep (a program waiting for the
// display or idling for input) the game's stack is unwound to the browser's event loop and
// rewound when the wait is over (Asyncify).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/time_source.h"

namespace host::web {

enum class Pacing {
    wall_clock,  // 70.086 retraces a second, whatever the display's refresh
    fast,        // unpaced, as headless; the page gets the thread back every few milliseconds
};

class PageTime final : public platform::TimeSource {
  public:
    // `hand_over` runs whenever the page is due the thread: it gives the page the latest frame
    // and trace, so the page draws only what can be seen. It returns false when the frame to show
    // is not composed yet; the thread then goes back at the next wait, a retrace later.
    PageTime(Pacing pacing, std::function<bool()> hand_over);

  protected:
    void pace(std::uint64_t now) override;

  private:
    // False when the page was not ready to take the thread.
    bool yield_for(double milliseconds);

    Pacing pacing_;
    std::function<bool()> hand_over_;
    double origin_ms_;        // wall time at dot zero (paced)
    double last_yield_ms_;    // fast
    unsigned waits_ = 0;      // fast
    bool yield_due_ = false;  // fast
};

}  // namespace host::web
