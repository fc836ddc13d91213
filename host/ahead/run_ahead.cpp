#include "host/ahead/run_ahead.h"

#include <algorithm>
#include <stdexcept>

#include "host/state/game_variables.h"
#include "shell/startup.h"
#include "shell/trace.h"
#include "video/hardware.h"

namespace host {

// The copy's passes: each top is a snapshot to go on from; nothing is traced.
class RunAhead::Watch final : public vosk::TraceListener {
  public:
    explicit Watch(RunAhead& ahead) : ahead_(ahead) {}
    void on_level_populated() override {}
    void on_frame_pass() override { ahead_.at_copy_pass_top(); }

  private:
    RunAhead& ahead_;
};

namespace {

// The real game's variables, machine and trace listener, put back however the copy's run ends.
class RealGameAside {
  public:
    RealGameAside() : machine_(vosk::hw::bound_machine), listener_(vosk::current_trace_listener()) {
        game_.take();
    }
    ~RealGameAside() {
        game_.put_back();
        if (machine_ != nullptr) vosk::hw::bind_machine(*machine_);
        vosk::set_trace_listener(listener_);
    }
    RealGameAside(const RealGameAside&) = delete;
    RealGameAside& operator=(const RealGameAside&) = delete;

  private:
    GameMemory game_;
    platform::Pc* machine_;
    vosk::TraceListener* listener_;
};

}  // namespace

RunAhead::RunAhead(int retraces) : retraces_(0), watch_(std::make_unique<Watch>(*this)) {
    set_retraces(retraces);
    // The copy is never heard or read: its sound is dropped at every retrace, its output here.
    pc_.set_output_sink([](std::string_view) {});
    pc_.set_frame_filter([this](std::uint64_t retrace) { return retrace == target_; });
    pc_.set_retrace_listener(
        [this](std::uint64_t retrace, const platform::Frame&) { on_copy_retrace(retrace); });
}

RunAhead::~RunAhead() = default;

void RunAhead::set_retraces(int retraces) {
    if (retraces < 0 || retraces > kMostRetraces) {
        throw std::invalid_argument("run-ahead of " + std::to_string(retraces) + " retraces");
    }
    if (retraces != retraces_) restart();
    retraces_ = retraces;
}

std::size_t RunAhead::keys_at(const RealRun& real) {
    return static_cast<std::size_t>(
        std::count_if(real.keys.begin(), real.keys.end(),
                      [&](const QueuedByte& key) { return key.retrace == real.retrace; }));
}

const platform::Frame* RunAhead::picture(const RealRun& real) {
    if (retraces_ == 0 || real.start.point != StartPoint::frame_loop_top) {
        restart();
        return nullptr;
    }
    const std::size_t keys_now = keys_at(real);
    const bool same_retrace = copy_ && real.retrace == served_;
    if (same_retrace && keys_now == served_keys_) return shown_;
    const bool goes_on = copy_ && real.retrace == served_ + 1 && keys_now == 0;

    served_ = real.retrace;
    served_keys_ = keys_now;
    shown_ = nullptr;
    bool reached = false;
    {
        const RealGameAside aside;
        if (goes_on) {
            reached = go_on(real.retrace + static_cast<std::uint64_t>(retraces_));
        } else {
            ++restarts_;
            reached = start_from(real);
        }
    }
    if (reached) {
        shown_ = &pc_.last_frame();
    } else {
        restart();  // the game ended on the way: the real run shows its own end
    }
    return shown_;
}

bool RunAhead::start_from(const RealRun& real) {
    pc_.restore_state(real.start.machine);
    restore_game_variables(real.start.game);
    keys_.assign(real.keys.begin(), real.keys.end());
    going_on_ = false;
    return run_to(real.retrace + static_cast<std::uint64_t>(retraces_));
}

bool RunAhead::go_on(std::uint64_t target) {
    pc_.restore_state(copy_->machine);
    copy_->game.put_back();
    keys_ = copy_->keys;
    going_on_ = true;
    return run_to(target);
}

bool RunAhead::run_to(std::uint64_t target) {
    target_ = target;
    entered_at_ = pc_.retraces();
    next_key_ = 0;
    while (next_key_ < keys_.size() && keys_[next_key_].retrace <= entered_at_) ++next_key_;
    took_spare_ = false;
    vosk::set_trace_listener(watch_.get());
    bool reached = false;
    try {
        vosk::resume_game(pc_);
    } catch (const Reached&) {
        reached = true;
    } catch (const platform::PowerOff&) {
    }
    if (took_spare_) {
        if (!copy_) copy_.emplace();
        std::swap(*copy_, spare_);
    }
    return reached;
}

void RunAhead::on_copy_retrace(std::uint64_t retrace) {
    pc_.speaker().take_changes();
    for (; next_key_ < keys_.size() && keys_[next_key_].retrace == retrace; ++next_key_) {
        pc_.keyboard().enqueue(keys_[next_key_].byte);
    }
    if (retrace >= target_) throw Reached{};
}

// Any top before the target will do to go on from next time; the latest replays the least. The
// top a run goes on from is its first, already kept.
void RunAhead::at_copy_pass_top() {
    const std::uint64_t retrace = pc_.retraces();
    if (retrace >= target_ || (going_on_ && retrace == entered_at_)) return;
    spare_.machine = pc_.save_state();
    spare_.game.take();
    spare_.keys.assign(keys_.begin() + static_cast<std::ptrdiff_t>(next_key_), keys_.end());
    took_spare_ = true;
}

}  // namespace host
