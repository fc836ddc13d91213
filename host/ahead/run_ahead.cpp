#include "host/ahead/run_ahead.h"

#include <algorithm>
#include <cstring>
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

// The video memory of a point is in its pages.
RunAhead::Point::Point() {
    machine.vga.memory = {};
}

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

void RunAhead::restart() {
    for (std::unique_ptr<Point>& point : points_) spare_points_.push_back(std::move(point));
    points_.clear();
}

std::size_t RunAhead::keys_at(const RealRun& real) {
    return static_cast<std::size_t>(
        std::count_if(real.keys.begin(), real.keys.end(),
                      [&](const QueuedByte& key) { return key.retrace == real.retrace; }));
}

const RunAhead::Point* RunAhead::point_before(const RealRun& real) const {
    const Point* found = nullptr;
    for (const std::unique_ptr<Point>& point : points_) {
        if (point->retrace < real.retrace && point->retrace >= real.start.machine.retraces) {
            found = point.get();
        }
    }
    return found;
}

const platform::Frame* RunAhead::picture(const RealRun& real) {
    if (retraces_ == 0 || real.start.point != StartPoint::frame_loop_top) {
        restart();
        return nullptr;
    }
    const std::size_t keys_now = keys_at(real);
    const bool copy_runs = !points_.empty();
    if (copy_runs && real.retrace == served_ && keys_now == served_keys_) return shown_;
    // The copy knows every key of the real run up to the retrace it served last.
    const bool follows = copy_runs && (real.retrace == served_ || real.retrace == served_ + 1);
    const bool goes_on = follows && keys_now == 0 && real.retrace == served_ + 1;
    const Point* from = goes_on ? points_.back().get() : follows ? point_before(real) : nullptr;
    // Going on, the copy goes again through the retrace it showed last as it was: its frame is
    // that one's.
    composed_already_ = goes_on && shown_ != nullptr ? target_ : 0;

    const std::uint64_t target = real.retrace + static_cast<std::uint64_t>(retraces_);
    bool reached = false;
    {
        const GameAside aside;
        if (goes_on) {
            reached = go_on_from(*from, from->keys, target);
        } else if (from != nullptr) {
            ++restarts_;
            reached = go_on_from(*from, real.keys, target);
        } else {
            ++restarts_;
            restart();
            reached = start_from(real);
        }
    }
    served_ = real.retrace;
    served_keys_ = keys_now;
    shown_ = reached ? &pc_.last_frame() : nullptr;
    // The game ended on the way: the real run shows its own end.
    if (!reached) restart();
    return shown_;
}

bool RunAhead::start_from(const RealRun& real) {
    pc_.restore_state(real.start.machine);
    restore_game_variables(real.start.game);
    keys_.assign(real.keys.begin(), real.keys.end());
    going_on_ = false;
    return run_to(real.retrace + static_cast<std::uint64_t>(retraces_));
}

// The pass tops after `point` were made for keys that are no more (or are made again now).
bool RunAhead::go_on_from(const Point& point, std::span<const QueuedByte> keys,
                          std::uint64_t target) {
    restore_point(point);
    if (point.retrace == composed_already_ && point.shows_its_frame) {
        pc_.vga().count_as_composed();
    }
    keys_.assign(keys.begin(), keys.end());
    const std::uint64_t from = point.retrace;
    while (!points_.empty() && points_.back()->retrace > from) {
        spare_points_.push_back(std::move(points_.back()));
        points_.pop_back();
    }
    going_on_ = true;
    return run_to(target);
}

bool RunAhead::run_to(std::uint64_t target) {
    target_ = target;
    entered_at_ = pc_.retraces();
    next_key_ = 0;
    while (next_key_ < keys_.size() && keys_[next_key_].retrace <= entered_at_) ++next_key_;
    vosk::set_trace_listener(watch_.get());
    reached_ = false;
    try {
        vosk::resume_game(pc_);
    } catch (const Reached&) {
    } catch (const platform::PowerOff&) {
    }
    return reached_;
}

// A kept point gives its memory to the next one, so that taking one allocates nothing.
RunAhead::Point& RunAhead::new_point() {
    if (points_.size() >= kPointsKept) {
        spare_points_.push_back(std::move(points_.front()));
        points_.erase(points_.begin());
    }
    if (spare_points_.empty()) {
        points_.push_back(std::make_unique<Point>());
    } else {
        points_.push_back(std::move(spare_points_.back()));
        spare_points_.pop_back();
    }
    return *points_.back();
}

// The pages written since the last snapshot or restore are copied; the rest are those it had.
void RunAhead::save_point(Point& point) {
    platform::Vga& vga = pc_.vga();
    for (std::size_t page = 0; page < platform::Vga::kPages; ++page) {
        if (!vga.written_pages().test(page)) continue;
        const VideoPages::Id copy = pages_.keep(vga.page(page));
        pages_.release(video_[page]);
        video_[page] = copy;
    }
    vga.forget_written_pages();
    pc_.save_state_but_video_memory(point.machine);
    pages_.assign(point.video, video_);
    point.game.take();
}

// A page not written since and the same one as the point's holds the point's bytes already.
void RunAhead::restore_point(const Point& point) {
    pc_.restore_state_but_video_memory(point.machine);
    platform::Vga& vga = pc_.vga();
    for (std::size_t page = 0; page < platform::Vga::kPages; ++page) {
        if (vga.written_pages().test(page) || video_[page] != point.video[page]) {
            vga.restore_page(page, pages_.page(point.video[page]));
        }
    }
    vga.forget_written_pages();
    pages_.assign(video_, point.video);
    point.game.put_back();
}

void RunAhead::on_copy_retrace(std::uint64_t retrace) {
    pc_.speaker().take_changes();
    for (; next_key_ < keys_.size() && keys_[next_key_].retrace == retrace; ++next_key_) {
        pc_.keyboard().enqueue(keys_[next_key_].byte);
    }
    if (retrace == composed_already_) pc_.vga().count_as_composed();
    reached_ = reached_ || retrace == target_;
    // No pass top came after the target's frame.
    if (retrace > target_) throw Reached{};
}

// Every top up to the target's is kept (the latest few): the next real retrace goes on from the
// last, a key from the last before its retrace. The target's, just after its frame, ends the run,
// so that going on from it runs one retrace of the game and puts back no video memory. The top a
// run goes on from is its first, kept already.
void RunAhead::at_copy_pass_top() {
    const std::uint64_t retrace = pc_.retraces();
    if (going_on_ && retrace == entered_at_) return;
    Point& point = new_point();
    point.retrace = retrace;
    save_point(point);
    point.keys.assign(keys_.begin() + static_cast<std::ptrdiff_t>(next_key_), keys_.end());
    point.shows_its_frame = retrace == target_ && !pc_.vga().changed_since_compose();
    if (retrace == target_) throw Reached{};
}

}  // namespace host
