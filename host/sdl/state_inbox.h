// A state file given to a second launch (`mrvosk --load-state FILE` while a window runs) opens
// in the running window, as a file dropped on it does, instead of a second window.
//
// The running window listens on a Unix socket, $XDG_RUNTIME_DIR/mrvosk.socket, mode 0600, and
// only when that folder is the user's own (a real folder, theirs, open to nobody else): anyone
// who could reach the socket could load any state into the game. A launch whose whole command
// line is --load-state FILE (with --replay-old-state or not) reads the file itself and hands over
// its bytes, never a path for the window to open; the window takes them only from a process of
// the same user and checks them exactly as a dropped file's. When no window answers, the launch
// starts a window of its own.
//
// The message: "MRVOSK STATE\n", the size as 4 bytes big-endian, the file's bytes; the window
// answers "TAKEN\n" once it has them all.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "host/base/options.h"

namespace host {

// The socket's path for this $XDG_RUNTIME_DIR; nullopt when it is unset, not an absolute path,
// not a folder of this user's alone, or too long for a socket's name.
std::optional<std::filesystem::path> state_inbox_path(const char* runtime_dir);

// The running window's end.
class StateInbox {
  public:
    // Listens when the folder allows it (a stale socket a window left behind is replaced), and
    // not while another window listens there already.
    explicit StateInbox(const char* runtime_dir);
    ~StateInbox();
    StateInbox(const StateInbox&) = delete;
    StateInbox& operator=(const StateInbox&) = delete;

    bool listening() const { return listener_ >= 0; }
    // The bytes of a state file a launch handed over since the last call, if one did. Never
    // waits for a launch: one that sends nothing is dropped after a moment.
    std::optional<std::vector<std::uint8_t>> take();

  private:
    int listener_ = -1;
    std::filesystem::path path_;
};

// Whether the launch is only a state file to open: --load-state FILE and nothing else (but
// --replay-old-state).
bool opens_only_a_state(const Options& options);

// The launch's end: the bytes handed to the window listening in `runtime_dir`; false when none
// took them.
bool hand_to_running_window(const char* runtime_dir, const std::vector<std::uint8_t>& bytes);

}  // namespace host
