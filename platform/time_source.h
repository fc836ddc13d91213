// Where the machine's "now" comes from. Headless runs use virtual time, which moves only when the
// program touches the machine, so a run is the same bit for bit every time. The window uses the
// wall clock and really sleeps when a program waits for a display edge.
#pragma once

#include <cstdint>
#include <memory>

namespace platform {

class TimeSource {
  public:
    virtual ~TimeSource() = default;
    // Dots of the VGA dot clock since power-on.
    virtual std::uint64_t now() const = 0;
    // The CPU spent this long on an access (moves virtual time; real time moves by itself).
    virtual void spend(std::uint64_t dots) = 0;
    // Nothing can happen before `dots`: skip ahead (virtual) or sleep until then (real).
    virtual void sleep_until(std::uint64_t dots) = 0;
    virtual bool is_virtual() const = 0;
};

std::unique_ptr<TimeSource> make_virtual_time();
std::unique_ptr<TimeSource> make_real_time();

}  // namespace platform
