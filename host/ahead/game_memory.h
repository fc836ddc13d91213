// The game's variables as they lie in memory, copied whole: a snapshot that only this process
// ever takes back, so pointers stay pointers and nothing is encoded. A state file goes through
// host/state/game_variables.h instead.
#pragma once

#include <cstddef>
#include <vector>

namespace platform {
class Pc;
}
namespace vosk {
class TraceListener;
}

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

// A second run of the game inside the running one's retrace service (the run-ahead's copy,
// another version's state played again) works on the same game variables: they, the machine the
// game is bound to and its trace listener are set aside here and put back however that run ends,
// so the running game finds them as it left them.
class GameAside {
  public:
    GameAside();
    ~GameAside();
    GameAside(const GameAside&) = delete;
    GameAside& operator=(const GameAside&) = delete;

  private:
    GameMemory game_;
    platform::Pc* machine_;
    vosk::TraceListener* listener_;
};

}  // namespace host
