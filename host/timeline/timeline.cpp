#include "host/timeline/timeline.h"

#include <algorithm>
#include <limits>

namespace host {

void TimelineMachine::load_other_run(const TimelineSnapshot& snapshot) {
    load_state(snapshot.state);
}

Timeline::Timeline(TimelineMachine& machine, KeyLog keys, TimelineConfig config)
    : machine_(machine), config_(config), log_(std::move(keys)) {}

// --- the retrace steps ---------------------------------------------------------------------

Timeline::Role Timeline::role_for(std::uint64_t retrace) const {
    if (!replay_ || retrace > replay_->target) return Role::play;
    const bool kept = replay_->capture_from && retrace >= *replay_->capture_from;
    if (retrace == replay_->target && !replay_->then_seek && !kept) return Role::play;
    return kept ? Role::capture : Role::replay;
}

void Timeline::begin_retrace(std::uint64_t retrace, platform::KeyboardController& keyboard,
                             const platform::Frame& frame) {
    enter(retrace);
    queue_due_keys(retrace, keyboard);
    finish_entering(retrace, frame);
}

void Timeline::arrive(std::uint64_t retrace, const platform::Frame& frame) {
    // A run that began at a state given to it: what led there is not the timeline's to know.
    if (!first_retrace_) keys_from_power_on_ = false;
    enter(retrace);
    next_key_ = log_.first_after(retrace);
    finish_entering(retrace, frame);
}

void Timeline::enter(std::uint64_t retrace) {
    present_ = retrace;
    next_retrace_ = retrace + 1;
    load_issued_ = false;
    furthest_ = std::max(furthest_, retrace);
    if (!first_retrace_) first_retrace_ = retrace;
    role_ = role_for(retrace);
}

void Timeline::finish_entering(std::uint64_t retrace, const platform::Frame& frame) {
    record_up_to(retrace);
    if (role_ == Role::capture) keep_frame(retrace, frame);
    if (replay_ && retrace >= replay_->target) {
        const std::optional<std::uint64_t> then = replay_->then_seek;
        replay_.reset();
        if (then) go_to(*then);
    }
}

void Timeline::queue_due_keys(std::uint64_t retrace, platform::KeyboardController& keyboard) {
    for (; next_key_ < log_.size() && log_[next_key_].retrace <= retrace; ++next_key_) {
        for (const std::uint8_t byte : log_[next_key_].bytes) keyboard.enqueue(byte);
    }
}

// The recording holds the keys queued so far; those a forward load skipped over are in the
// state, so they are written as if they had been queued.
void Timeline::record_up_to(std::uint64_t /*retrace*/) {
    for (; recorded_ < next_key_; ++recorded_) {
        if (recording_ != nullptr) recording_->append(log_[recorded_]);
    }
}

void Timeline::player_key(const ScanBytes& bytes, bool down,
                          platform::KeyboardController& keyboard) {
    branch_here();
    log_.append({present_, bytes, down});
    next_key_ = log_.size();
    for (const std::uint8_t byte : bytes) keyboard.enqueue(byte);
    record_up_to(present_);
}

void Timeline::end_retrace() {
    if (!load_issued_ && keyframe_due(present_)) keyframes_[present_] = machine_.save_state();
    if (present_ % config_.keyframe_every == 0) prune_keyframes();
    load_issued_ = false;
    role_ = role_for(next_retrace_);
}

// --- keyframes -------------------------------------------------------------------------------

bool Timeline::keyframe_due(std::uint64_t retrace) const {
    if (keyframes_.contains(retrace)) return false;
    if (retrace == first_retrace_ || retrace % config_.seek_keyframe_every == 0) return true;
    // Computing seek keyframes ahead takes only those.
    if (replay_ && replay_->then_seek) return false;
    return retrace % config_.keyframe_every == 0;
}

bool Timeline::kept_for_good(std::uint64_t retrace) const {
    return retrace == first_retrace_ || retrace % config_.seek_keyframe_every == 0;
}

// Rewind keyframes are kept for the history behind the present (and as far ahead, after a seek
// back); seek keyframes and the first for good.
void Timeline::prune_keyframes() {
    for (auto it = keyframes_.begin(); it != keyframes_.end();) {
        const std::uint64_t at = it->first;
        // One more behind, so that the history reaches back its whole length.
        const bool near = at + config_.history + config_.keyframe_every >= present_ &&
                          at <= present_ + config_.history;
        it = near || kept_for_good(at) ? std::next(it) : keyframes_.erase(it);
    }
}

void Timeline::drop_keyframes_after(std::uint64_t retrace) {
    keyframes_.erase(keyframes_.upper_bound(retrace), keyframes_.end());
}

std::uint64_t Timeline::earliest() const {
    return keyframes_.empty() ? present_ : keyframes_.begin()->first;
}

void Timeline::load_keyframe_before(std::uint64_t retrace) {
    auto it = keyframes_.upper_bound(retrace);
    --it;  // the callers keep `retrace` at or after the first keyframe
    machine_.load_state(it->second);
    after_load(it->first);
}

void Timeline::after_load(std::uint64_t state_retrace) {
    next_retrace_ = state_retrace;
    next_key_ = log_.first_after(state_retrace);
    cut_recording(next_key_);
    load_issued_ = true;
    role_ = role_for(next_retrace_);
}

void Timeline::cut_recording(std::size_t keep) {
    if (recorded_ <= keep) return;
    recorded_ = keep;
    if (recording_ != nullptr) {
        recording_->rewrite(std::span<const LoggedKey>(log_.keys()).first(keep));
    }
}

// --- seeking -----------------------------------------------------------------------------------

void Timeline::go_to(std::uint64_t retrace) {
    const auto after = keyframes_.upper_bound(retrace);
    const bool keyframe_ahead =
        config_.load_ahead && after != keyframes_.begin() && std::prev(after)->first > present_;
    if (retrace <= present_ || keyframe_ahead) load_keyframe_before(retrace);
    replay_ = Replay{retrace, std::nullopt, std::nullopt};
    role_ = role_for(next_retrace_);
}

void Timeline::seek_to(std::uint64_t retrace) {
    if (rewind_.active || keyframes_.empty()) return;
    const std::uint64_t target = std::clamp(retrace, earliest(), std::max(end(), present_ + 1));
    if (target == next_retrace_ && !replay_) return;
    go_to(target);
}

void Timeline::compute_keyframes_ahead() {
    if (keyframes_.empty() || log_.last_retrace() <= present_ + 2) return;
    // Not the last retrace: its keys may end the game.
    replay_ = Replay{log_.last_retrace() - 1, std::nullopt, present_ + 1};
    role_ = role_for(next_retrace_);
}

// --- branching -----------------------------------------------------------------------------------

void Timeline::branch_here() {
    log_.cut_after(present_);
    ++keys_changed_;
    next_key_ = std::min(next_key_, log_.size());
    // A keyframe of this very retrace was taken after its keys: a new key makes it stale too.
    drop_keyframes_after(present_ - 1);
    furthest_ = present_;
}

// --- rewinding -----------------------------------------------------------------------------------

void Timeline::start_rewind() {
    // Not while the machine is on its way somewhere else.
    if (keyframes_.empty() || replay_ || load_issued_) return;
    rewind_ = Rewind{};
    rewind_.active = true;
    rewind_.shown = present_;
}

void Timeline::keep_frame(std::uint64_t retrace, const platform::Frame& frame) {
    if (rewind_.frames.empty() || rewind_.frames.back().version != frame.version) {
        rewind_.frames.push_back(frame);
    }
    rewind_.frame_of[retrace] = rewind_.frames.size() - 1;
}

bool Timeline::rewind_frame_ready() const {
    if (!rewind_.active || replay_) return false;
    return rewind_.shown <= earliest() || rewind_.frame_of.contains(rewind_.shown - 1);
}

const platform::Frame* Timeline::rewind_step() {
    if (!rewind_.active || replay_) return nullptr;
    if (rewind_.shown <= earliest()) {  // as far back as the keyframes reach
        const auto at = rewind_.frame_of.find(rewind_.shown);
        return at == rewind_.frame_of.end() ? nullptr : &rewind_.frames[at->second];
    }
    const std::uint64_t target = rewind_.shown - 1;
    if (const auto at = rewind_.frame_of.find(target); at != rewind_.frame_of.end()) {
        rewind_.shown = target;
        return &rewind_.frames[at->second];
    }
    // The stretch from the keyframe before: replayed once, its frames kept.
    rewind_.frames.clear();
    rewind_.frame_of.clear();
    load_keyframe_before(target);
    replay_ = Replay{target, next_retrace_, std::nullopt};
    role_ = role_for(next_retrace_);
    return nullptr;
}

void Timeline::stop_rewind() {
    if (!rewind_.active) return;
    const std::uint64_t shown = rewind_.shown;
    rewind_ = Rewind{};
    const bool here = shown == present_ && !replay_ && !load_issued_;
    // The timeline goes on from the retrace shown: what came after it is gone.
    log_.cut_after(shown);
    ++keys_changed_;
    drop_keyframes_after(shown);
    furthest_ = shown;
    if (here) {
        replay_.reset();
        return;
    }
    next_key_ = std::min(next_key_, log_.size());
    cut_recording(std::min(recorded_, log_.size()));
    go_to(shown + 1);
}

// --- quick save and load ---------------------------------------------------------------------

std::optional<TimelineSnapshot> Timeline::snapshot(bool with_future) {
    // The machine is on its way to another retrace.
    if (load_issued_ || replay_) return std::nullopt;
    KeyLog keys;
    const std::size_t end = with_future ? log_.size() : next_key_;
    for (std::size_t i = 0; i < end; ++i) keys.append(log_[i]);
    return TimelineSnapshot{present_, machine_.save_state(), std::move(keys),
                            with_future ? machine_.calendar_seconds() : std::nullopt,
                            keys_from_power_on_};
}

void Timeline::load(const TimelineSnapshot& snapshot, bool has_keys, bool keep_future) {
    const std::uint64_t at = snapshot.retrace;
    KeyLog past = has_keys ? snapshot.keys : log_;
    if (!keep_future || !has_keys) past.cut_after(at);
    // Another run's past (its clock began at another time) shares nothing with ours, not even
    // power-on: the same keys play another game there.
    const std::optional<std::int64_t> clock = machine_.calendar_seconds();
    const bool other_run =
        has_keys && snapshot.calendar_seconds && clock && *snapshot.calendar_seconds != *clock;
    // Everything before the first key the two timelines part on is the same on both: the
    // keyframes and the trace written so far.
    const std::uint64_t parted =
        other_run
            ? 1
            : std::max<std::uint64_t>(
                  first_difference(past, log_).value_or(std::numeric_limits<std::uint64_t>::max()),
                  1);
    const std::optional<std::uint64_t> from =
        has_keys && !other_run ? keyframe_to_replay_from(at, parted) : std::nullopt;
    if (other_run) {
        machine_.load_other_run(snapshot);
    } else if (!from) {
        machine_.load_state(snapshot.state);
    }
    drop_keyframes_after(std::min(at, parted - 1));
    if (other_run) keyframes_.clear();
    log_ = std::move(past);
    keys_from_power_on_ = has_keys && snapshot.keys_from_power_on;
    ++keys_changed_;
    rewind_ = Rewind{};
    replay_.reset();
    furthest_ = at;
    if (from) return replay_to_loaded(*from, at);
    keyframes_[at] = snapshot.state;
    after_load(at);
    // The recording is the new past, whole; a past from power-on replays with its own clock.
    recorded_ = log_.first_after(at);
    if (recording_ == nullptr) return;
    const auto queued = std::span<const LoggedKey>(log_.keys()).first(recorded_);
    if (!has_keys) {
        recording_->cannot_replay(queued);
    } else if (snapshot.calendar_seconds) {
        recording_->restart(*snapshot.calendar_seconds, queued);
    } else {
        recording_->rewrite(queued);
    }
}

// A trace written along holds the records of the retraces before the present. A state it holds
// every record before is loaded as it is; any other is reached by replaying its keys from the
// latest keyframe both timelines share and the trace reaches, so that the records on the way are
// written, as a straight run of the recording writes them.
std::optional<std::uint64_t> Timeline::keyframe_to_replay_from(std::uint64_t at,
                                                               std::uint64_t parted) const {
    if (config_.load_ahead || (at <= present_ && at <= parted)) return std::nullopt;
    // A keyframe holds its own retrace's keys: it must stand before the parting.
    const std::uint64_t latest = std::min(present_, parted - 1);
    const auto after = keyframes_.upper_bound(latest);
    if (after == keyframes_.begin()) return std::nullopt;  // the trace cannot be mended
    return std::prev(after)->first;
}

void Timeline::replay_to_loaded(std::uint64_t from, std::uint64_t at) {
    machine_.load_state(keyframes_.at(from));
    // The recording holds the keys queued up to the keyframe; those on the way are written as
    // the replay queues them.
    recorded_ = log_.first_after(from);
    if (recording_ != nullptr) {
        recording_->rewrite(std::span<const LoggedKey>(log_.keys()).first(recorded_));
    }
    after_load(from);
    replay_ = Replay{at, std::nullopt, std::nullopt};
    role_ = role_for(next_retrace_);
}

std::size_t Timeline::history_bytes() const {
    std::size_t bytes = rewind_.frames.size() * sizeof(platform::Frame);
    for (const auto& [at, state] : keyframes_) bytes += state.size();
    return bytes;
}

}  // namespace host
