#include "host/session/replay_older.h"

#include <chrono>
#include <utility>

#include "host/ahead/game_memory.h"
#include "host/base/stop_request.h"
#include "host/session/session.h"

namespace host {
namespace {

// Stops the run at the start of a retrace with the state there, after that retrace's keys.
class StateAt final : public FrontEnd {
  public:
    StateAt(Session& session, std::uint64_t retrace) : session_(session), retrace_(retrace) {}
    void queue_input(std::uint64_t retrace, platform::KeyboardController&) override {
        if (retrace < retrace_) return;
        state = session_.state_now();
        throw platform::PowerOff{0};
    }
    void play(const std::vector<platform::SpeakerChange>&, std::uint64_t) override {}
    void present(const platform::Frame&) override {}
    bool wants_frame(std::uint64_t retrace) override { return retrace + 1 >= retrace_; }
    std::optional<SavedState> state;

  private:
    Session& session_;
    std::uint64_t retrace_;
};

OlderReplay::Outcome compared(const OlderState& older, const SavedState& replayed) {
    if (!older.state) return OlderReplay::Outcome::not_compared;
    SavedState file_state = *older.state;
    file_state.origin = older.origin;
    // What a slot shows of itself is no part of the game.
    file_state.view.reset();
    return file_state == replayed ? OlderReplay::Outcome::same : OlderReplay::Outcome::elsewhere;
}

}  // namespace

OlderReplay replay_older_state(const OlderState& older) {
    KeyScript keys;
    for (const RunKey& key : older.origin.keys) keys.add(key.retrace, key.bytes);
    const GameAside aside;
    platform::Pc pc(platform::make_virtual_time());
    pc.set_calendar_base(older.origin.calendar_seconds);
    OlderReplay replay;
    const auto began = std::chrono::steady_clock::now();
    {
        Session session(Options{}, std::move(keys), pc);
        StateAt at(session, older.retrace);
        session.set_front_end(&at);
        try {
            session.run();
        } catch (const StoppedBySignal&) {
            // The run the replay is for sees the signal at its next retrace too.
        }
        replay.ended_at = session.retrace();
        if (at.state) {
            replay.state = std::move(at.state);
            replay.state->origin = older.origin;
            replay.outcome = compared(older, *replay.state);
        }
    }
    replay.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    return replay;
}

}  // namespace host
