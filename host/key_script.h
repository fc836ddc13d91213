// Key scripts: keyboard input written down by vertical retrace, for headless runs and replays.
//
//   # comment
//   100 down W        <- at the start of retrace 100, W's make code
//   130 up W          <- its break code
//   140 down 0xE1     <- one raw byte (for up, the byte with bit 7 set)
//
// Events of retrace R are queued in file order at the start of retrace R (the first retrace
// after power-on is 1).
#pragma once

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "host/key_names.h"
#include "platform/keyboard_controller.h"

namespace host {

struct KeyEvent {
    std::uint64_t retrace = 0;
    ScanBytes bytes;
    bool operator==(const KeyEvent&) const = default;
};

// Parses a whole script; `source_name` names it in errors. Throws UsageError
// "FILE:LINE: what is wrong" at the first malformed line. The result is ordered by retrace,
// file order kept within one retrace.
std::vector<KeyEvent> parse_key_script(std::istream& in, std::string_view source_name);
std::vector<KeyEvent> load_key_script(const std::string& path);

// Hands a script's events to the keyboard controller retrace by retrace.
class KeyScriptPlayer {
  public:
    explicit KeyScriptPlayer(std::vector<KeyEvent> events) : events_(std::move(events)) {}
    void queue_due(std::uint64_t retrace, platform::KeyboardController& keyboard);

  private:
    std::vector<KeyEvent> events_;
    std::size_t next_ = 0;
};

// Writes live key events as a script that replays them: named keys where the bytes are exactly
// a named key's make or break, one raw byte per line otherwise.
class KeyScriptRecorder {
  public:
    explicit KeyScriptRecorder(std::ostream& out) : out_(out) {}
    void record(std::uint64_t retrace, const ScanBytes& bytes, bool down);

  private:
    std::ostream& out_;
};

}  // namespace host
