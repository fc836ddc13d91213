// Run-ahead: the picture the game would show N retraces from now if the keys held now stayed held.
//
// The game takes two retraces of its own to show a key (the pass reads it, draws the hidden page,
// the flip shows it at a later retrace), and the host adds a wait for the next retrace and for the
// display. A second machine, the ahead copy, runs the same game N retraces in front of the real
// one, and its picture is shown instead of the real one's. The machine is deterministic, so the
// copy stays right for as long as no new key byte comes: each real retrace it goes on for one
// more retrace from the last top of a frame-loop pass it passed (a memory snapshot of its machine
// and the game's variables; of video memory, only the pages written since the last snapshot are
// copied, the others shared with it, and only the pages that differ are put back). A key byte at
// retrace R starts it again from its own last pass top before R, which is a state of the real run
// too (no key came in between), with the new bytes; a real run that went elsewhere (a load, a
// rewind, a seek) starts it again from the real run's last start point, replaying the key bytes
// queued since.
//
// The copy runs inside the real run's retrace service, on the same game variables: they are
// copied away and put back around it, so the real game finds them as it left them. Only the real
// run is heard, traced, recorded and saved: the copy's sound, output and passes go nowhere.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "host/ahead/game_memory.h"
#include "host/ahead/video_pages.h"
#include "host/state/saved_state.h"
#include "platform/pc.h"

namespace host {

// The real run as the copy starts from it.
struct RealRun {
    const ReplayStart& start;          // its last start point
    std::span<const QueuedByte> keys;  // queued since, up to and including `retrace`
    std::uint64_t retrace;             // the retrace it stands at, its input queued
};

class RunAhead {
  public:
    static constexpr int kMostRetraces = 4;

    explicit RunAhead(int retraces);
    ~RunAhead();
    RunAhead(const RunAhead&) = delete;
    RunAhead& operator=(const RunAhead&) = delete;

    // 0 to kMostRetraces; 0 shows the real picture.
    void set_retraces(int retraces);
    int retraces() const { return retraces_; }
    // The real run went elsewhere (a state taken back): the copy starts again from it.
    void restart();

    // The frame of retrace `real.retrace + N` as the copy composes it, keys held as they are now.
    // Null when there is none to show instead of the real frame: N is 0, the real run has not yet
    // reached its first frame-loop pass (the title before it is shown as it comes), or the game
    // ends on the way. Asked again at the same retrace with no new key, it gives the same frame
    // without running.
    const platform::Frame* picture(const RealRun& real);

    // The last picture came from the copy, and the next will unless a jump or the game's end
    // stops it: the real run need not compose its own meanwhile.
    bool showing() const { return retraces_ != 0 && !points_.empty() && shown_ != nullptr; }

    // How often the copy has started again from the real run, for the tests.
    std::uint64_t restarts() const { return restarts_; }

  private:
    // A frame-loop top the copy passed, to go on from: its retrace, machine (but video memory)
    // and video memory, game, and the key bytes it had still to come.
    struct Point {
        Point();
        std::uint64_t retrace = 0;
        platform::PcState machine;
        VideoPages::Table video{};
        GameMemory game;
        std::vector<QueuedByte> keys;
        // The top of the pass just after its retrace's frame, which the copy's frame still is.
        bool shows_its_frame = false;
    };
    // The copy's last pass tops, enough to start again from one before any real retrace it ran
    // ahead of.
    static constexpr std::size_t kPointsKept = kMostRetraces + 3;
    class Watch;
    struct Reached {};

    // The key bytes the real run queued at the retrace it stands at.
    static std::size_t keys_at(const RealRun& real);
    // The last pass top the copy kept before `retrace` that the real run's keys reach back to.
    const Point* point_before(const RealRun& real) const;
    // Each runs the copy to the start of the target retrace (false when the game ended first):
    // from the real run's start point, or from one of the copy's own pass tops with the real
    // run's keys after it.
    bool start_from(const RealRun& real);
    bool go_on_from(const Point& point, std::span<const QueuedByte> keys, std::uint64_t target);
    bool run_to(std::uint64_t target);
    Point& new_point();
    void save_point(Point& point);
    void restore_point(const Point& point);
    void on_copy_retrace(std::uint64_t retrace);
    void at_copy_pass_top();

    int retraces_;
    platform::Pc pc_;
    std::unique_ptr<Watch> watch_;
    std::vector<std::unique_ptr<Point>> points_;  // by retrace
    std::vector<std::unique_ptr<Point>> spare_points_;
    // The copy's video memory as of its last snapshot or restore, but the pages written since.
    VideoPages::Table video_{};
    VideoPages pages_;  // the points' and video_'s
    // The run being made: its target, its keys, the snapshot it takes at each pass top.
    std::uint64_t target_ = 0;
    std::uint64_t composed_already_ = 0;
    bool reached_ = false;  // the run got to the target's frame  // a retrace whose frame the
                            // copy's frame is already
    std::uint64_t entered_at_ = 0;
    bool going_on_ = false;
    std::vector<QueuedByte> keys_;
    std::size_t next_key_ = 0;
    // What was served last: the real retrace, the key bytes queued at it, the frame shown.
    std::uint64_t served_ = 0;
    std::size_t served_keys_ = 0;
    const platform::Frame* shown_ = nullptr;
    std::uint64_t restarts_ = 0;
};

}  // namespace host
