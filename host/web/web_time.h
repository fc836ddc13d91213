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

    // The page's clock (performance.now()) when the machine is due at `dots`, paced; the page
    // shows each picture on the display frame nearest that time.
    double wall_ms_at(std::uint64_t dots) const { return origin_ms_ + ms_from_dots(dots); }
    // While the player pauses or rewinds, the machine stands still at its next wait: `hold` is
    // asked there, and again after each of its answers' milliseconds of waiting, until it
    // answers a negative number. It shows the page what it should (the rewind's frames).
    void set_hold(std::function<double()> hold) { hold_ = std::move(hold); }
    // The page was hidden and shows again: the machine goes on from where it stood, as if no
    // time had passed (the page held back its wake-ups meanwhile).
    void restart_clock();
    // The machine is built and about to be switched on: the page has the thread for a moment
    // first (building it is a long task on a phone), and the clock starts when it comes back.
    void start_after_page_turn();

  protected:
    void pace(std::uint64_t now) override;
    void restart_pacing() override;

  private:
    static double ms_from_dots(std::uint64_t dots);
    // False when the page was not ready to take the thread.
    bool yield_for(double milliseconds);

    Pacing pacing_;
    std::function<bool()> hand_over_;
    std::function<double()> hold_;
    double origin_ms_;            // wall time at dot zero (paced)
    std::uint64_t paced_to_ = 0;  // the dots of the last wait
    double last_yield_ms_;        // fast
    unsigned waits_ = 0;          // fast
    bool yield_due_ = false;      // fast
};

}  // namespace host::web
