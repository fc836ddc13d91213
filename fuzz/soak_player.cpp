// The soak's player: plays level after level headless with a bot that reads the game's state,
// turns ghost mode on and walks straight to the exit (Left Shift held), with random keys mixed
// in. Every frame-loop pass is checked; the keys it pressed are written as a key script and the
// game's trace as mrvosk writes it, so that replaying the script must give the same trace.
//
//   soak_player LEVELS SEED KEYS_OUT TRACE_OUT [SHOT_DIR]
//
// With SHOT_DIR, the 1st, 255th, 256th and 257th level screens are saved there
// (level-screen-1.png ...); the 257th shows 01 again, so it must equal the first one.
// Prints one summary line; stops with a finding (fuzz/fuzz_failure.h) at the first broken
// invariant.
#include <sys/resource.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "devices/keyboard.h"
#include "fuzz/fuzz_failure.h"
#include "fuzz/game_invariants.h"
#include "host/input/key_names.h"
#include "host/input/key_script.h"
#include "host/output/png_io.h"
#include "host/output/trace_format.h"
#include "platform/pc.h"
#include "shell/game_state.h"
#include "shell/startup.h"
#include "shell/trace.h"
#include "world/actors.h"
#include "world/maze.h"

namespace {

// The sanitizer's count of the bytes allocated and not freed; without the sanitizer, 0.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));

std::size_t heap_in_use() {
    return __sanitizer_get_current_allocated_bytes != nullptr
               ? __sanitizer_get_current_allocated_bytes()
               : 0;
}

// Keys the noise may press (never Esc, which would end the game).
const std::vector<std::string> kNoiseKeys = {
    "W", "A", "S", "D", "Up", "Down", "Left",   "Right", "Space", "1",
    "2", "3", "4", "5", "B",  "Z",    "LShift", "N",     "Enter"};
// A screen is waiting for a key when no pass has come for this many retraces.
constexpr std::uint64_t kScreenAfter = 12;
constexpr std::uint64_t kScreenShotDelay = 40;

class SoakPlayer final : public vosk::TraceListener {
  public:
    SoakPlayer(int levels, std::uint32_t seed, const std::string& keys_path,
               const std::string& trace_path, std::optional<std::string> shot_dir)
        : levels_(levels),
          random_(seed),
          calendar_(1'000'000 + seed),
          keys_(keys_path),
          trace_(trace_path, std::ios::binary),
          shot_dir_(std::move(shot_dir)) {
        keys_ << "# A soak: " << levels << " levels, seed " << seed << ". args: --time "
              << calendar_ << "\n";
        pc_.set_calendar_base(calendar_);
        pc_.set_output_sink([](std::string_view) {});
        pc_.set_frame_filter([this](std::uint64_t r) { return shot_due_ && r >= shot_at_; });
        pc_.set_retrace_listener(
            [this](std::uint64_t r, const platform::Frame& frame) { on_retrace(r, frame); });
    }

    int run() {
        vosk::set_trace_listener(this);
        const int code = vosk::game_main(pc_);
        vosk::set_trace_listener(nullptr);
        keys_.flush();
        trace_.flush();
        return keys_ && trace_ ? code : 2;
    }

    void on_level_populated() override {
        trace_ << host::format_level_record(vosk::snapshot_state()) << '\n';
        ++levels_started_;
    }

    void on_frame_pass() override {
        trace_ << host::format_pass_record(vosk::snapshot_state(), pc_.retraces()) << '\n';
        ++passes_;
        last_pass_retrace_ = pc_.retraces();
        const std::string problem = invariants_.check(pc_.keyboard().queued(), fed_);
        fed_ = 0;
        if (!problem.empty()) {
            vosk_fuzz::finding("invariant broken at retrace " + std::to_string(pc_.retraces()) +
                               ", level " + std::to_string(levels_started_) + ": " + problem);
        }
    }

    // Peak memory counts what the address sanitizer keeps back (its quarantine of freed blocks,
    // 256 MB), so the heap in use is also given along the way: that is what must stay flat.
    void print_summary() const {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        std::printf(
            "levels %d, passes %llu, retraces %llu, peak memory %ld MB, heap in use (KB) "
            "at levels%s, level screens: %s\n",
            levels_started_ - 1, static_cast<unsigned long long>(passes_),
            static_cast<unsigned long long>(pc_.retraces()), usage.ru_maxrss / 1024,
            memory_by_level_.c_str(), shots_checked_.c_str());
    }

  private:
    void send(std::uint64_t retrace, const host::ScanBytes& bytes, bool down) {
        for (std::uint8_t byte : bytes) pc_.keyboard().enqueue(byte);
        fed_ += bytes.size();
        keys_ << host::recorded_key_lines(retrace, bytes, down);
    }

    void press(std::uint64_t retrace, const std::string& key, bool down) {
        const host::ScanBytes make = *host::make_bytes_for_key(key);
        send(retrace, down ? make : host::break_bytes_for(make), down);
        if (down) {
            held_.insert(key);
        } else {
            held_.erase(key);
        }
    }

    void hold_only(std::uint64_t retrace, const std::set<std::string>& wanted) {
        for (const std::string& key : std::set<std::string>(held_)) {
            if (!wanted.contains(key)) press(retrace, key, false);
        }
        for (const std::string& key : wanted) {
            if (!held_.contains(key)) press(retrace, key, true);
        }
    }

    // Toward the exit, one axis at a time with a dead band, so the walk never oscillates.
    std::set<std::string> walk_keys() const {
        const vosk::actor& p = vosk::actors[0];
        const int dx = vosk::exit_tile_x * vosk::TILE_SIZE - p.x;
        const int dy = vosk::exit_tile_y * vosk::TILE_SIZE - p.y;
        std::set<std::string> keys = {"LShift"};
        if (dx > 2) keys.insert("D");
        if (dx < -2) keys.insert("A");
        if (dy > 2) keys.insert("S");
        if (dy < -2) keys.insert("W");
        return keys;
    }

    void noise(std::uint64_t retrace) {
        if (std::uniform_int_distribution<int>(0, 99)(random_) >= 3) return;
        const std::string& key = kNoiseKeys[std::uniform_int_distribution<std::size_t>(
            0, kNoiseKeys.size() - 1)(random_)];
        press(retrace, key, !held_.contains(key));
    }

    // The heap in use, at every 50th level.
    void note_memory() {
        if (levels_started_ == memory_noted_at_ || levels_started_ % 50 != 0) return;
        memory_noted_at_ = levels_started_;
        memory_by_level_ +=
            " " + std::to_string(levels_started_) + ":" + std::to_string(heap_in_use() / 1024);
    }

    void on_retrace(std::uint64_t retrace, const platform::Frame& frame) {
        // As a host without sound does: the speaker's changes are taken and dropped.
        pc_.speaker().take_changes();
        if (shot_due_ && retrace >= shot_at_) take_shot(frame);
        if (quitting_) return;
        if (levels_started_ > levels_) {
            hold_only(retrace, {});
            press(retrace, "Esc", true);
            press(retrace, "Esc", false);
            quitting_ = true;
            return;
        }
        note_memory();
        const bool on_screen = retrace > last_pass_retrace_ + kScreenAfter;
        if (on_screen) {
            wait_on_screen(retrace);
            return;
        }
        // Hands off while a level is being cleared, so the next level screen gets seen (any
        // make code would end it at once).
        if (vosk::level_clear_state != 0) {
            hold_only(retrace, {});
            return;
        }
        if (vosk::ghost_mode == 0 && !held_.contains("N")) {
            press(retrace, "N", true);
        } else if (held_.contains("N")) {
            press(retrace, "N", false);
        } else {
            hold_only(retrace, walk_keys());
        }
        noise(retrace);
    }

    // Keys are let go, the shot of a level screen is planned, and then the screen gets its key.
    // The title and the first level screen follow each other without a pass between them; what
    // tells one wait from the next is the level count and the level number, and a level screen
    // is one with a new level number.
    void wait_on_screen(std::uint64_t retrace) {
        const std::pair<int, int> screen = {levels_started_, vosk::level_number};
        if (screen != current_screen_) {
            current_screen_ = screen;
            hold_only(retrace, {});
            screen_tapped_at_ = retrace;
            // The pause after a level is made is not a screen of its own.
            if (levels_started_ > 0 && vosk::level_number != last_level_screen_) {
                last_level_screen_ = vosk::level_number;
                start_level_screen(retrace);
            }
            return;
        }
        if (shot_due_) return;
        if (retrace == screen_tapped_at_ + kScreenShotDelay + 2) press(retrace, "Space", true);
        if (retrace == screen_tapped_at_ + kScreenShotDelay + 5) {
            press(retrace, "Space", false);
            screen_tapped_at_ = retrace;  // a screen that goes on waiting gets another tap
        }
    }

    // The level screen of level k shows k: at start-up it comes after level 1 is made, later
    // before the level it announces. Its level byte is k - 1, wrapped after 256 levels. (A key
    // of the bot's may end a screen before it is seen; the count does not depend on seeing all.)
    void start_level_screen(std::uint64_t retrace) {
        level_screens_ = levels_started_ == 1 && vosk::level_number == 0 ? 1 : levels_started_ + 1;
        if (vosk::level_number != static_cast<std::uint8_t>(level_screens_ - 1)) {
            vosk_fuzz::finding("level screen " + std::to_string(level_screens_) +
                               " with level_number " + std::to_string(vosk::level_number));
        }
        if (shot_dir_ && wants_shot(level_screens_)) {
            shot_due_ = true;
            shot_at_ = retrace + kScreenShotDelay;
        }
    }

    static bool wants_shot(int screen) {
        return screen == 1 || screen == 255 || screen == 256 || screen == 257;
    }

    void take_shot(const platform::Frame& frame) {
        shot_due_ = false;
        const std::string path =
            *shot_dir_ + "/level-screen-" + std::to_string(level_screens_) + ".png";
        host::write_frame_png(path, frame);
        if (level_screens_ == 1) first_screen_ = frame.pixels;
        if (level_screens_ == 257) {
            const bool same = frame.pixels == first_screen_;
            shots_checked_ = same ? "257th equals 1st" : "257th DIFFERS from 1st";
            if (!same) {
                vosk_fuzz::finding("the 257th level screen is not the first one's");
            }
        }
    }

    int levels_;
    std::mt19937 random_;
    std::int64_t calendar_;
    std::ofstream keys_;
    std::ofstream trace_;
    std::optional<std::string> shot_dir_;
    platform::Pc pc_;
    vosk_fuzz::GameInvariants invariants_;
    std::set<std::string> held_;
    int levels_started_ = 0;
    std::uint64_t passes_ = 0;
    std::uint64_t last_pass_retrace_ = 0;
    std::uint64_t screen_tapped_at_ = 0;
    std::pair<int, int> current_screen_ = {-1, -1};
    int last_level_screen_ = -1;
    std::size_t fed_ = 0;
    bool quitting_ = false;
    bool shot_due_ = false;
    std::uint64_t shot_at_ = 0;
    int level_screens_ = 0;
    decltype(platform::Frame::pixels) first_screen_{};
    std::string shots_checked_ = "not taken";
    int memory_noted_at_ = 0;
    std::string memory_by_level_;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: soak_player LEVELS SEED KEYS_OUT TRACE_OUT [SHOT_DIR]\n");
        return 2;
    }
    std::optional<std::string> shot_dir;
    if (argc > 5) shot_dir = argv[5];
    SoakPlayer player(std::atoi(argv[1]), static_cast<std::uint32_t>(std::atoll(argv[2])), argv[3],
                      argv[4], shot_dir);
    const int code = player.run();
    player.print_summary();
    return code;
}
