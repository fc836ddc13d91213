// The game's variables as they lie in memory, copied whole: a snapshot that only this process
// ever takes back, so pointers stay pointers and nothing is encoded. A state file goes through
// host/state/game_variables.h instead.
#pragma once

#include <cstddef>
#include <vector>

namespace host {

class GameMemory {
  public:
    // Copies every variable of the game's state lists, in their order.
    void take();
    // Puts the variables back as take() found them; nothing when nothing was taken.
    void put_back() const;
    bool empty() const { return bytes_.empty(); }
    std::size_t size() const { return bytes_.size(); }

  private:
    std::vector<std::byte> bytes_;
};

}  // namespace host
