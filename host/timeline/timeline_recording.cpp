/*
 * Mirrors the file's keys in memory, so that a changed timeline costs only a cut at the first
 * difference and the keys after it.
 */
#include "host/timeline/timeline_recording.h"

#include <algorithm>

namespace host {

void TimelineRecordingFile::append(const LoggedKey& key) {
    file_.record(key.retrace, key.bytes, key.down);
    keys_.push_back(key);
}

void TimelineRecordingFile::rewrite(std::span<const LoggedKey> keys) {
    // With A B C held and A B D given, kept is 2: C is cut, D appended.
    const auto shared = std::mismatch(keys_.begin(), keys_.end(), keys.begin(), keys.end());
    const auto kept = static_cast<std::size_t>(shared.first - keys_.begin());
    file_.keep_first(kept);
    keys_.resize(kept);
    for (std::size_t i = kept; i < keys.size(); ++i) append(keys[i]);
}

void TimelineRecordingFile::restart(std::int64_t calendar_seconds,
                                    std::span<const LoggedKey> keys) {
    file_.start_over(calendar_seconds);
    // Cleared along with the file, or the next rewrite would count keys as shared that it no
    // longer holds.
    keys_.clear();
    for (const LoggedKey& key : keys) append(key);
}

void TimelineRecordingFile::cannot_replay(std::span<const LoggedKey> keys) {
    file_.start_over_unknown();
    keys_.clear();
    for (const LoggedKey& key : keys) append(key);
}

}  // namespace host
