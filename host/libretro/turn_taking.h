// Two threads that take turns, so that exactly one of them runs at any moment and the turn passes
// only where the code says. The game is a normal call stack that waits for the display's
// retrace; in the core it runs on a thread of its own, and each retro_run gives it the turn up to
// its next retrace. Nothing the game does can then overlap the frontend's calls, and a run is as
// deterministic as a headless one.
#pragma once

#include <condition_variable>
#include <mutex>

namespace host::libretro {

class TurnTaking {
  public:
    // The frontend's side: gives the game the turn and waits until it hands it back.
    void play_game_turn();
    // The game's side: hands the turn back and waits until it is given again.
    void end_game_turn();
    // The game's side, once, before anything else: waits for the first turn.
    void wait_for_game_turn();
    // The game's side, last: hands the turn back for good (the game thread is ending).
    void finish_game_turn();

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool game_turn_ = false;
};

}  // namespace host::libretro
