/*
 * Keeps key events in a vector sorted by retrace; append asserts that order and the binary search
 * behind first_after and cut_after depends on it. Comparisons flatten both logs to (retrace, byte)
 * pairs first, so the grouping of bytes into events does not count.
 */
#include "host/timeline/key_log.h"

#include <algorithm>
#include <cassert>

namespace host {

KeyLog KeyLog::from_script(const KeyScript& script) {
    KeyLog log;
    for (std::size_t i = 0; i < script.size(); ++i) {
        const ScanBytes& bytes = script.bytes(i);
        // Only the last byte decides: E0 1C is a press, E0 9C a release. The empty test comes
        // first because back() needs a byte; an event without bytes counts as a press.
        log.append({script.retrace(i), bytes, bytes.empty() || (bytes.back() & 0x80) == 0});
    }
    return log;
}

void KeyLog::append(LoggedKey key) {
    // Equal retraces are allowed and keep the order they were appended in.
    assert(keys_.empty() || key.retrace >= keys_.back().retrace);
    keys_.push_back(std::move(key));
}

std::size_t KeyLog::first_after(std::uint64_t retrace) const {
    // With keys at 5, 9, 9 and 12, first_after(9) gives 3, past both nines.
    const auto after =
        std::upper_bound(keys_.begin(), keys_.end(), retrace,
                         [](std::uint64_t r, const LoggedKey& key) { return r < key.retrace; });
    return static_cast<std::size_t>(after - keys_.begin());
}

void KeyLog::cut_after(std::uint64_t retrace) {
    keys_.resize(first_after(retrace));
}

namespace {

std::vector<std::pair<std::uint64_t, std::uint8_t>> queued_bytes(const KeyLog& log) {
    std::vector<std::pair<std::uint64_t, std::uint8_t>> bytes;
    for (const LoggedKey& key : log.keys()) {
        for (const std::uint8_t byte : key.bytes) bytes.emplace_back(key.retrace, byte);
    }
    return bytes;
}

}  // namespace

bool same_bytes(const KeyLog& a, const KeyLog& b) {
    return queued_bytes(a) == queued_bytes(b);
}

std::optional<std::uint64_t> first_difference(const KeyLog& a, const KeyLog& b) {
    const auto ours = queued_bytes(a);
    const auto theirs = queued_bytes(b);
    const auto [mine, other] =
        std::mismatch(ours.begin(), ours.end(), theirs.begin(), theirs.end());
    if (mine == ours.end() && other == theirs.end()) return std::nullopt;
    if (mine == ours.end()) return other->first;
    if (other == theirs.end()) return mine->first;
    // Both logs still have a pair here, so the earlier one marks the parting: 9 against 7 gives 7.
    return std::min(mine->first, other->first);
}

std::string key_script_lines(const KeyLog& log, std::size_t first, std::size_t end) {
    std::string lines;
    for (std::size_t i = first; i < end && i < log.size(); ++i) {
        lines += recorded_key_lines(log[i].retrace, log[i].bytes, log[i].down);
    }
    return lines;
}

}  // namespace host
