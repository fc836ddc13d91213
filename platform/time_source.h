// Where the machine's "now" comes from. Time is virtual: it moves only when a program touches the
// machine, so a run is the same bit for bit every time. Headless it runs as fast as it can; in the
// window it is paced to the wall clock, really sleeping whenever a program waits for the display.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>

namespace platform {

class TimeSource {
  public:
    virtual ~TimeSource() = default;
    // Dots of the VGA dot clock since power-on.
    std::uint64_t now() const { return now_; }
    // The CPU spent this long on an access.
    void spend(std::uint64_t dots) { now_ += dots; }
    // Nothing can happen before `dots`: skip ahead, and let a paced source wait for the wall
    // clock to get there too.
    void sleep_until(std::uint64_t dots) {
        now_ = std::max(now_, dots);
        if (fast_forward_) return;
        if (wait_listener_) wait_listener_(now_);
        pace(now_);
    }
    // A saved state taken back: time jumps, and a paced source starts holding back from here.
    void set_now(std::uint64_t dots) {
        now_ = dots;
        restart_pacing();
    }
    // While a state is replayed to its retrace nothing waits for the wall clock or tells the
    // listener; turned off, pacing starts again from the time reached.
    void set_fast_forward(bool on) {
        fast_forward_ = on;
        if (!on) restart_pacing();
    }
    bool fast_forward() const { return fast_forward_; }
    // How fast a paced source lets virtual time run against the wall clock (1: real time, 2:
    // twice as fast); changed, pacing starts again from the present.
    void set_speed(double speed) {
        if (speed == speed_) return;
        speed_ = speed;
        restart_pacing();
    }
    double speed() const { return speed_; }
    // Told before every such wait how far nothing can happen: a host that plays sound renders it
    // that far ahead while the machine sleeps.
    using WaitListener = std::function<void(std::uint64_t until_dots)>;
    void set_wait_listener(WaitListener listener) { wait_listener_ = std::move(listener); }

  protected:
    virtual void pace(std::uint64_t) {}
    virtual void restart_pacing() {}

  private:
    std::uint64_t now_ = 0;
    bool fast_forward_ = false;
    double speed_ = 1.0;
    WaitListener wait_listener_;
};

std::unique_ptr<TimeSource> make_virtual_time();
// Virtual time that waits for the wall clock whenever a program waits for the display.
std::unique_ptr<TimeSource> make_paced_time();

}  // namespace platform
