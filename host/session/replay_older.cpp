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

struct PlayedAgain {
    std::optional<SavedState> state;  // at the retrace asked for, with the run's origin
    std::uint64_t ended_at = 0;
};

// The run of `origin` from power-on on a machine of its own, up to `retrace`; its trace records
// go into `trace` when given.
PlayedAgain play_again(const RunOrigin& origin, std::uint64_t retrace,
                       std::vector<Session::TraceRecord>* trace = nullptr) {
    KeyScript keys;
    for (const RunKey& key : origin.keys) keys.add(key.retrace, key.bytes);
    const GameAside aside;
    platform::Pc pc(platform::make_virtual_time());
    pc.set_calendar_base(origin.calendar_seconds);
    Session session(Options{}, std::move(keys), pc);
    session.collect_trace(trace);
    StateAt at(session, retrace);
    session.set_front_end(&at);
    try {
        session.run();
    } catch (const StoppedBySignal&) {
        // The run the replay is for sees the signal at its next retrace too.
    }
    PlayedAgain played{std::move(at.state), session.retrace()};
    if (played.state) played.state->origin = origin;
    return played;
}

}  // namespace

OlderReplay replay_older_state(const OlderState& older) {
    OlderReplay replay;
    const auto began = std::chrono::steady_clock::now();
    PlayedAgain played = play_again(older.origin, older.retrace);
    replay.ended_at = played.ended_at;
    if (played.state) {
        replay.state = std::move(played.state);
        replay.outcome = compared(older, *replay.state);
    }
    replay.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    return replay;
}

std::vector<Session::TraceRecord> trace_of_run(const RunOrigin& origin,
                                               std::span<const std::uint8_t> state) {
    SavedState wanted = decode_state(state);
    wanted.origin = origin;
    wanted.view.reset();
    std::vector<Session::TraceRecord> trace;
    const PlayedAgain played = play_again(origin, wanted.retrace, &trace);
    if (!played.state) {
        throw StateError("its keys end the game at retrace " + std::to_string(played.ended_at) +
                         ", before its retrace " + std::to_string(wanted.retrace));
    }
    if (*played.state != wanted) throw StateError("its keys lead to another game than its own");
    return trace;
}

}  // namespace host
