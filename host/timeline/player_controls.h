// The player's pace: paused or playing, one retrace at a time, and the speed of watching (half,
// real time, twice, four times, or as fast as the machine goes). Sound plays at real time only.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace host {

class PlayerControls {
  public:
    // Paused, or the pause goes on after one more retrace.
    bool paused() const { return paused_ && !advance_; }
    void toggle_pause() {
        paused_ = !paused_;
        advance_ = false;
    }
    // One retrace on; a game playing pauses first.
    void advance_one() {
        advance_ = paused_;
        paused_ = true;
    }
    // Called once the retrace an advance let through has been served.
    void retrace_served() { advance_ = false; }

    void slower() { speed_ = speed_ > 0 ? speed_ - 1 : speed_; }
    void faster() { speed_ = speed_ + 1 < kSpeeds.size() ? speed_ + 1 : speed_; }
    // Virtual time per wall-clock time; 0 for as fast as possible.
    double speed() const { return kSpeeds[speed_].factor; }
    std::string_view speed_name() const { return kSpeeds[speed_].name; }
    bool real_time() const { return speed_ == kRealTime; }

  private:
    struct Speed {
        double factor;
        std::string_view name;
    };
    static constexpr std::array kSpeeds = {Speed{0.5, "1/2X"}, Speed{1.0, "1X"}, Speed{2.0, "2X"},
                                           Speed{4.0, "4X"}, Speed{0.0, "MAX"}};
    static constexpr std::size_t kRealTime = 1;

    bool paused_ = false;
    bool advance_ = false;
    std::size_t speed_ = kRealTime;
};

}  // namespace host
