// A session's saved states, as the timeline takes and loads them.
#pragma once

#include "host/session/replay_older.h"
#include "host/session/session.h"
#include "host/state/saved_state.h"
#include "host/timeline/timeline.h"

namespace host {

class SessionStates final : public TimelineMachine {
  public:
    explicit SessionStates(Session& session) : session_(session) {}
    std::vector<std::uint8_t> save_state() override { return session_.save_state(); }
    // The states the timeline is handed from outside (slots, the page's state files) come
    // through here first: one whose replay would take more than a moment is refused.
    std::uint64_t state_retrace(std::span<const std::uint8_t> state) override {
        const SavedState decoded = decode_state(state);
        refuse_long_replay(decoded);
        return decoded.retrace;
    }
    void load_state(std::span<const std::uint8_t> state) override { session_.load_state(state); }
    // A trace that follows loads becomes the other run's from power-on first.
    void load_other_run(const TimelineSnapshot& snapshot) override {
        if (session_.trace_follows_loads()) {
            RunOrigin origin{*snapshot.calendar_seconds, {}};
            for (const LoggedKey& key : snapshot.keys.keys()) {
                if (key.retrace <= snapshot.retrace)
                    origin.keys.push_back({key.retrace, key.bytes, key.down});
            }
            session_.replace_trace(trace_of_run(origin, snapshot.state));
        }
        session_.load_state(snapshot.state);
    }
    std::optional<std::int64_t> calendar_seconds() const override {
        return session_.calendar_seconds();
    }
    std::optional<OlderReplay> replay_older(const OlderState& older) override {
        return replay_older_state(older);
    }

  private:
    Session& session_;
};

}  // namespace host
