// The keys down in the game at a retrace of a timeline, from the key bytes the timeline queued
// up to it: what the game's keyboard handler believes is held. Followed as the timeline plays
// on (each call reads only the keys logged since the last), and read again from power-on when
// the timeline went back or its keys were cut.
#pragma once

#include <cstdint>
#include <vector>

#include "host/input/set1_keyboard.h"
#include "host/timeline/key_log.h"

namespace host {

class KeysDownInGame {
  public:
    // `keys_changed`: the timeline's count of its keys cut or replaced (Timeline::keys_changed).
    const std::vector<ScanBytes>& at(const KeyLog& keys, std::uint64_t keys_changed,
                                     std::uint64_t retrace);

  private:
    Set1KeysDown down_;
    std::size_t fed_ = 0;  // keys of the log read
    std::uint64_t retrace_ = 0;
    std::uint64_t keys_changed_ = 0;
};

// The same from power-on every time, for the tests.
std::vector<ScanBytes> keys_down_at(const KeyLog& keys, std::uint64_t retrace);

}  // namespace host
