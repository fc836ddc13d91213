/*
 * Keeps a recording on one unbroken grid of frames and samples and hands it to the sink from a
 * second thread. A retrace played in step adds one frame with synthesized sound; other stretches
 * repeat the last picture with silence until the frame count matches the time since the anchor.
 * Both paths go through emit(), which queues items for encode_items(). The mutex covers the queue,
 * closing_ and failure_; the counters, anchor and synthesizer belong to the calling thread.
 */
#include "host/clip/live_clip.h"

#include <utility>

#include "host/base/errors.h"
#include "host/clip/clip_timing.h"

namespace host {
namespace {

// Retrace times between two wall times, whole ones only.
std::uint64_t frames_in(LiveClip::Clock::duration elapsed) {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count();
    if (ns <= 0) return 0;
    return static_cast<std::uint64_t>(ns) * clip_timing::kFrameRateNumerator /
           (std::uint64_t{clip_timing::kFrameRateDenominator} * 1'000'000'000);
}

// The clip's samples before frame `frame`, on the grid its frames lay down.
std::uint64_t samples_before_frame(std::uint64_t frame) {
    // Worked out from the frame number each time, so the rounding down does not add up from frame
    // to frame.
    return frame * clip_timing::kSampleRate * clip_timing::kFrameRateDenominator /
           clip_timing::kFrameRateNumerator;
}

}  // namespace

// encoder_ is the last member declared, so the mutex and queue its thread uses exist before it
// starts.
LiveClip::LiveClip(std::unique_ptr<ClipSink> sink, Clock::time_point now)
    : anchor_(now), sink_(std::move(sink)), encoder_([this] { encode_items(); }) {}

LiveClip::~LiveClip() {
    if (!encoder_.joinable()) return;
    {
        const std::lock_guard lock(mutex_);
        closing_ = true;
        queue_.clear();
    }
    changed_.notify_all();
    encoder_.join();
}

void LiveClip::played(const platform::Frame& shown,
                      const std::vector<platform::SpeakerChange>& changes, std::uint64_t until_dots,
                      bool sounding, std::uint32_t divisor, Clock::time_point now) {
    std::vector<std::int16_t> samples;
    if (playing_) {
        synth_.add_changes(changes);
        synth_.render_until(until_dots, samples);
    } else {
        // Back from a pause or a jump: the time it took is filled, and the speaker's sound
        // starts over from its state now, as the sound card's does.
        catch_up(now);
        SpeakerSynth::State state;
        state.pending = {{until_dots, sounding, divisor}};
        state.next_sample = SpeakerSynth::samples_before(until_dots);
        state.stretched_end = until_dots;
        synth_.restore_state(state);
        samples = silence_for_next_frame();
    }
    last_ = shown;
    emit(shown, std::move(samples));
    anchor_ = now;
    anchor_frame_ = frames_;
    playing_ = true;
}

void LiveClip::shown(const platform::Frame& picture, Clock::time_point now) {
    catch_up(now);
    last_ = picture;
    if (playing_) {
        // The anchor moves only on leaving played time. Between later pictures it stays, so parts
        // of a retrace add up: two steps of 10 ms are each shorter than a retrace (about 14.3 ms),
        // yet together they give a frame.
        anchor_ = now;
        anchor_frame_ = frames_;
        playing_ = false;
    }
}

void LiveClip::catch_up(Clock::time_point now) {
    const std::uint64_t due = anchor_frame_ + frames_in(now - anchor_);
    while (frames_ < due) emit(last_, silence_for_next_frame());
}

std::vector<std::int16_t> LiveClip::silence_for_next_frame() const {
    const std::uint64_t wanted = samples_before_frame(frames_ + 1);
    return std::vector<std::int16_t>(wanted > samples_ ? wanted - samples_ : 0, 0);
}

void LiveClip::emit(const platform::Frame& frame, std::vector<std::int16_t> samples) {
    // Counted even after a failure, since the loop in catch_up() ends only when frames_ reaches
    // its goal.
    ++frames_;
    samples_ += samples.size();
    std::unique_lock lock(mutex_);
    if (failure_) return;
    changed_.wait(lock, [&] { return queue_.size() < kMostQueued || failure_; });
    if (failure_) return;
    queue_.push_back({frame, std::move(samples)});
    lock.unlock();
    changed_.notify_all();
}

void LiveClip::encode_items() {
    for (;;) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return !queue_.empty() || closing_; });
        // With closing_ set, items still queued are encoded first; the thread ends once the queue
        // is empty.
        if (queue_.empty()) return;
        Item item = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        changed_.notify_all();
        try {
            sink_->add_frame(item.frame);
            sink_->add_samples(item.samples);
        } catch (const RunError& error) {
            lock.lock();
            failure_ = error.what();
            queue_.clear();
            lock.unlock();
            changed_.notify_all();
            return;
        }
    }
}

void LiveClip::finish() {
    {
        const std::lock_guard lock(mutex_);
        closing_ = true;
    }
    changed_.notify_all();
    // After the join the encoder no longer touches failure_ or the sink, so both are used here
    // without the lock.
    encoder_.join();
    if (failure_) throw RunError(*failure_);
    sink_->finish();
}

std::optional<std::string> LiveClip::failure() const {
    const std::lock_guard lock(mutex_);
    return failure_;
}

}  // namespace host
