// The game on an emulated PC, one vertical retrace at a time, for the libretro core: the machine,
// a session around it, and the stack the game runs on (game_fiber.h). The game runs only inside
// run_retrace(); between two calls it stands still in the machine's retrace listener, at the end
// of a retrace, where the picture and the sound of that retrace are ready.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "host/base/options.h"
#include "host/input/key_names.h"
#include "host/libretro/game_fiber.h"
#include "host/session/session.h"
#include "host/sound/speaker_synth.h"
#include "host/state/saved_state.h"
#include "platform/pc.h"

namespace host::libretro {

class CoreGame {
  public:
    using TextSink = std::function<void(std::string_view text)>;

    // Switches the machine on (the calendar and the string moves as `options` and the
    // environment say, as any run does: UsageError for a bad setting); the game has not run yet.
    // The script's keys go in at their retraces, before the frontend's. The game's own output
    // goes to `text`.
    CoreGame(const Options& options, KeyScript script, TextSink text);
    // Pulls the plug on a game that is still running, which unwinds its stack.
    ~CoreGame();
    CoreGame(const CoreGame&) = delete;
    CoreGame& operator=(const CoreGame&) = delete;

    // Queues `keys` at the start of the next retrace and runs the game through it. Returns false
    // once the game has ended (it then runs no more).
    bool run_retrace(std::vector<ScanBytes> keys);
    // Whether the next retraces' pictures are wanted; a frontend running frames it will not show
    // (run-ahead) saves composing them.
    void set_frames_wanted(bool wanted) { frames_wanted_ = wanted; }

    // The state file of the last retrace (host/state/), in stored blocks: a frontend keeps
    // states by the hundred (rewind, run-ahead) and compresses or compares them itself, so it is
    // written and read back fastest uncompressed.
    // The file stays valid until the next save_state().
    std::span<const std::uint8_t> save_state();
    // Checks `state_file` (StateError with the reason, nothing changed) and takes it back: when
    // this returns the game stands at the end of the state's retrace, as after the run_retrace
    // that made it, its picture and the sound to come included.
    void load_state(std::span<const std::uint8_t> state_file);

    std::uint64_t retrace() const { return pc_.retraces(); }
    bool ended() const { return ended_; }
    int exit_code() const { return exit_code_; }
    // The frame shown after the last retrace (0xFFRRGGBB words, row by row).
    const platform::Frame& picture() const { return pc_.last_frame(); }
    // The sound up to the start of the last retrace since the one before it: 48 kHz, left and
    // right interleaved (the speaker is one, so both carry the same samples).
    std::span<const std::int16_t> stereo_sound() const { return stereo_; }

  private:
    class RetraceFrontEnd;

    void run_game();

    platform::Pc pc_;
    Session session_;
    std::unique_ptr<RetraceFrontEnd> front_end_;
    std::vector<ScanBytes> keys_;
    std::vector<std::int16_t> stereo_;
    // The last state written, as a file and as a state: run-ahead loads the state it has just
    // saved, once a frame, and one that is byte for byte this file needs no reading.
    std::vector<std::uint8_t> last_file_;
    SavedState last_state_;
    bool frames_wanted_ = true;
    bool power_off_ = false;
    bool loading_ = false;
    bool ended_ = false;
    int exit_code_ = 0;
    GameFiber fiber_;
};

}  // namespace host::libretro
