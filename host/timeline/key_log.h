// The keys of one timeline of a session, by retrace: what the player pressed, or what a watched
// recording holds. A rewind, a state load or a key pressed while watching cuts it at a retrace
// and goes on from there, so it always replays the timeline the player is on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/input/key_names.h"
#include "host/input/key_script.h"

namespace host {

struct LoggedKey {
    std::uint64_t retrace = 0;
    ScanBytes bytes;
    bool down = true;
    bool operator==(const LoggedKey&) const = default;
};

class KeyLog {
  public:
    KeyLog() = default;
    // A script's events; whether each is a press is read from its last byte's break bit.
    static KeyLog from_script(const KeyScript& script);

    // Keys come in retrace order; one for an earlier retrace than the last is a bug of ours.
    void append(LoggedKey key);
    // Drops every key after retrace `retrace`.
    void cut_after(std::uint64_t retrace);
    // The index of the first key after retrace `retrace` (size() when there is none).
    std::size_t first_after(std::uint64_t retrace) const;

    std::size_t size() const { return keys_.size(); }
    bool empty() const { return keys_.empty(); }
    const LoggedKey& operator[](std::size_t i) const { return keys_[i]; }
    const std::vector<LoggedKey>& keys() const { return keys_; }
    // The retrace of the last key, 0 without keys.
    std::uint64_t last_retrace() const { return keys_.empty() ? 0 : keys_.back().retrace; }
    bool operator==(const KeyLog&) const = default;

  private:
    std::vector<LoggedKey> keys_;
};

// Whether two logs queue the same bytes at the same retraces, however the bytes are grouped.
bool same_bytes(const KeyLog& a, const KeyLog& b);
// The first retrace at which they queue different bytes (or one queues some the other does
// not); nullopt when they are the same. Everything a machine does before it is the same on both.
std::optional<std::uint64_t> first_difference(const KeyLog& a, const KeyLog& b);

// The key-script lines of keys [first, end) of the log.
std::string key_script_lines(const KeyLog& log, std::size_t first, std::size_t end);

}  // namespace host
