// What must hold at the top of every frame-loop pass, whatever the keyboard did: the fuzzers and
// the soak check it after every pass and stop at the first thing that is wrong.
#pragma once

#include <cstddef>
#include <string>

namespace vosk_fuzz {

class GameInvariants {
  public:
    // Returns what is wrong, or an empty string. `queued_keys` is the keyboard controller's
    // queue now, `fed_since_last_pass` the bytes put into it since the previous check: bytes
    // older than one pass must have reached the game.
    std::string check(std::size_t queued_keys, std::size_t fed_since_last_pass);

  private:
    // Ghost mode was on at some check since the player last stood clear of walls and inside
    // the map: only then may it be inside a wall or off the map.
    bool ghost_allowed_ = false;
};

}  // namespace vosk_fuzz
