/*
 * A flag under one mutex says whose turn it is; handing over means flipping it, notifying and
 * waiting for it to flip back. Waits test the flag, so an early notification is not lost.
 */
#include "host/libretro/turn_taking.h"

namespace host::libretro {

void TurnTaking::play_game_turn() {
    std::unique_lock lock(mutex_);
    game_turn_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return !game_turn_; });
}

void TurnTaking::end_game_turn() {
    std::unique_lock lock(mutex_);
    game_turn_ = false;
    changed_.notify_all();
    changed_.wait(lock, [this] { return game_turn_; });
}

void TurnTaking::wait_for_game_turn() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return game_turn_; });
}

void TurnTaking::finish_game_turn() {
    std::lock_guard lock(mutex_);
    game_turn_ = false;
    changed_.notify_all();
}

}  // namespace host::libretro
