// Key scripts: keyboard input written down by vertical retrace, for headless runs and replays.
//
//   # comment
//   100 down W        <- at the start of retrace 100, W's make code
//   130 up W          <- its break code
//   140 down 0xE1     <- one raw byte (for up, the byte with bit 7 set)
//
// Events of retrace R are queued in file order at the start of retrace R (the first retrace
// after power-on is 1; the last a script may name is KeyScript::kLastRetrace).
#pragma once

#include <cstdint>
#include <istream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "host/input/key_names.h"
#include "platform/keyboard_controller.h"

namespace host {

struct KeyEvent {
    std::uint64_t retrace = 0;
    ScanBytes bytes;
    bool operator==(const KeyEvent&) const = default;
};

// A parsed script. A long script is mostly the same few keys over and over, so each event is
// one 64-bit word: the retrace in the upper 48 bits and, in the lower 16, which of the script's
// distinct byte sequences it sends.
class KeyScript {
  public:
    // 2^48 - 1: about 127,000 years of retraces.
    static constexpr std::uint64_t kLastRetrace = (std::uint64_t{1} << 48) - 1;

    void add(std::uint64_t retrace, const ScanBytes& bytes);
    // Orders the events by retrace, file order kept within one retrace.
    void sort_by_retrace();

    std::size_t size() const { return events_.size(); }
    std::uint64_t retrace(std::size_t i) const { return events_[i] >> 16; }
    const ScanBytes& bytes(std::size_t i) const { return sequences_[events_[i] & 0xFFFF]; }
    std::vector<KeyEvent> events() const;

  private:
    std::vector<std::uint64_t> events_;
    std::vector<ScanBytes> sequences_;
    std::map<ScanBytes, std::uint16_t> sequence_index_;
};

// Parses a whole script; `source_name` names it in errors. Throws UsageError
// "FILE:LINE: what is wrong" at the first malformed line. The result is ordered by retrace.
KeyScript parse_key_script(std::istream& in, std::string_view source_name);
// Also throws UsageError "cannot read key script 'FILE': reason" when the file cannot be read to
// its end (missing, a directory, an I/O error part way).
KeyScript load_key_script(const std::string& path);

// Hands a script's events to the keyboard controller retrace by retrace.
class KeyScriptPlayer {
  public:
    explicit KeyScriptPlayer(KeyScript script) : script_(std::move(script)) {}
    void queue_due(std::uint64_t retrace, platform::KeyboardController& keyboard);
    // The next events queued are those after `retrace` (a saved state taken back stands there).
    void seek_after(std::uint64_t retrace);

  private:
    KeyScript script_;
    std::size_t next_ = 0;
};

// The script lines that replay one live key event: a named key where the bytes are exactly a
// named key's make or break, one raw byte per line otherwise.
std::string recorded_key_lines(std::uint64_t retrace, const ScanBytes& bytes, bool down);

}  // namespace host
