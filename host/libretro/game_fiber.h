// The game on a stack of its own, run by turns on the frontend's thread. The game is a normal
// call stack that waits for the display's retrace; each retro_run switches to that stack, the
// game runs up to its next retrace and switches back. Exactly one of the two runs at any moment
// and the turn passes only where the code says, so a run is as deterministic as a headless one;
// and a switch is a few hundred nanoseconds, where handing over between two threads cost tens of
// microseconds of waking and sleeping a frame on a busy machine.
#pragma once

#include <ucontext.h>

#include <cstddef>
#include <functional>
#include <memory>

namespace host::libretro {

class GameFiber {
  public:
    // `game` runs on the fiber's stack from the first play_turn() on; it must not let an
    // exception out.
    explicit GameFiber(std::function<void()> game);
    // The game must have finished (a fiber cannot be abandoned half way down its stack).
    ~GameFiber();
    GameFiber(const GameFiber&) = delete;
    GameFiber& operator=(const GameFiber&) = delete;

    // The frontend's side: the game runs until it ends its turn or finishes.
    void play_turn();
    // The game's side: back to the frontend; returns at the next play_turn().
    void end_turn();
    bool finished() const { return finished_; }

  private:
    static void enter(unsigned high, unsigned low);
    void run();

    std::function<void()> game_;
    std::size_t stack_size_;
    void* stack_;
    ucontext_t frontend_{};
    ucontext_t fiber_{};
    bool finished_ = false;
    // The address sanitizer's record of the two stacks, so that it follows the switches.
    void* fake_stack_ = nullptr;
    const void* frontend_stack_ = nullptr;
    std::size_t frontend_stack_size_ = 0;
};

}  // namespace host::libretro
