// The session's --record file following a timeline: keys go on as they are queued, and when the
// timeline goes back the file is cut to what the two timelines share.
#pragma once

#include <vector>

#include "host/input/key_recording.h"
#include "host/timeline/timeline.h"

namespace host {

class TimelineRecordingFile final : public TimelineRecording {
  public:
    explicit TimelineRecordingFile(KeyRecording& file) : file_(file) {}
    void append(const LoggedKey& key) override;
    void rewrite(std::span<const LoggedKey> keys) override;
    void restart(std::int64_t calendar_seconds, std::span<const LoggedKey> keys) override;
    void cannot_replay(std::span<const LoggedKey> keys) override;

  private:
    KeyRecording& file_;
    std::vector<LoggedKey> keys_;  // what the file holds
};

}  // namespace host
