// The --record file: a window session's keys as a key script that replays it headless. Every
// key is on disk as soon as it is pressed, so a session that ends badly (the display went away,
// the power went) keeps everything up to its last key.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/base/output_file.h"
#include "host/input/key_names.h"

namespace host {

class KeyRecording {
  public:
    // Opens the file (RunError if it cannot be); `calendar_seconds`, or the state file the session
    // started from, goes into the replay hint.
    KeyRecording(const std::string& path, std::int64_t calendar_seconds,
                 const std::optional<std::string>& start_state = std::nullopt);
    // Throws RunError when the key cannot be written.
    void record(std::uint64_t retrace, const ScanBytes& bytes, bool down);
    // The session now plays another run from power-on, whose clock began at `calendar_seconds`:
    // the file starts again, with a replay hint naming that clock.
    void start_over(std::int64_t calendar_seconds);
    // The session went on from a state that brought no keys from power-on: the file starts again,
    // its header saying that it does not replay (what led to that state is not known).
    void start_over_unknown();
    // The session went back in time: the file keeps only its first `keys` keys.
    void keep_first(std::size_t keys);
    std::size_t keys() const { return key_ends_.size(); }
    // A session stopped by a signal at `retrace` (see stop_request.h): a closing comment says
    // how to replay it to the same point, as the script has no key that ends the game.
    void note_stop(const std::string& signal, std::uint64_t retrace);
    void close();

  private:
    void write(const std::string& text);

    OutputFile file_;
    std::string path_;
    std::string header_;
    std::uint64_t written_ = 0;
    std::uint64_t header_length_ = 0;      // the header's length, once written
    std::vector<std::uint64_t> key_ends_;  // the file's length after each key
};

}  // namespace host
