#include "host/libretro/core_game.h"

#include <algorithm>

#include "host/base/errors.h"
#include "host/session/runs.h"

namespace host::libretro {

// The session's view of the frontend: the keys of this retrace go in, the sound of the retrace
// comes out, and once the picture is ready the turn goes back to the frontend.
class CoreGame::RetraceFrontEnd final : public FrontEnd {
  public:
    explicit RetraceFrontEnd(CoreGame& game) : game_(game) {}

    void queue_input(std::uint64_t, platform::KeyboardController& keyboard) override {
        for (const ScanBytes& bytes : game_.keys_) {
            for (std::uint8_t byte : bytes) keyboard.enqueue(byte);
        }
        game_.keys_.clear();
    }

    void play(const std::vector<platform::SpeakerChange>& changes,
              std::uint64_t until_dots) override {
        synth_.add_changes(changes);
        mono_.clear();
        synth_.render_until(until_dots, mono_);
        game_.stereo_.clear();
        for (std::int16_t sample : mono_) game_.stereo_.insert(game_.stereo_.end(), 2, sample);
    }

    // The last step of a retrace: the frontend takes the picture and the sound from here.
    void present(const platform::Frame&) override {
        game_.fiber_.end_turn();
        if (game_.power_off_) throw platform::PowerOff{0};
    }

    bool wants_frame(std::uint64_t) override { return game_.frames_wanted_; }

    // The sound goes on from the state's retrace as it went on in the run that saved it.
    void state_loaded(std::uint64_t) override {
        synth_.restore_state(game_.session_.sound_state());
    }

  private:
    CoreGame& game_;
    SpeakerSynth synth_;
    std::vector<std::int16_t> mono_;
};

CoreGame::CoreGame(const Options& options, KeyScript script, TextSink text)
    : pc_(platform::make_virtual_time()),
      session_(options, std::move(script), pc_),
      fiber_([this] { run_game(); }) {
    prepare_machine(options, pc_);
    // What a state's replay prints was printed in the run that saved it.
    pc_.set_output_sink([this, text = std::move(text)](std::string_view line) {
        if (!loading_) text(line);
    });
    front_end_ = std::make_unique<RetraceFrontEnd>(*this);
    session_.set_front_end(front_end_.get());
}

CoreGame::~CoreGame() {
    if (!ended_) {
        power_off_ = true;
        fiber_.play_turn();
    }
}

void CoreGame::run_game() {
    if (!power_off_) {
        try {
            exit_code_ = session_.run();
        } catch (const std::exception&) {
            // A run error ends the game as it ends a headless run; nothing may leave the fiber.
            exit_code_ = 1;
        }
    }
    ended_ = true;
    stereo_.clear();
}

std::span<const std::uint8_t> CoreGame::save_state() {
    last_state_ = session_.state_now();
    last_file_ = encode_state(last_state_, StateCompression::stored);
    return last_file_;
}

void CoreGame::load_state(std::span<const std::uint8_t> state_file) {
    if (ended_) throw StateError("the game has ended");
    // Before the first save there is no last file, and an empty one is no state.
    if (!last_file_.empty() && std::ranges::equal(state_file, last_file_)) {
        session_.load_state(last_state_);
    } else {
        // retro_unserialize waits for the replay: one that would take more than a moment is
        // refused instead.
        SavedState state = decode_state(state_file);
        refuse_long_replay(state);
        session_.load_state(std::move(state));
    }
    // The game goes back and replays, silently, up to the state's retrace, where it hands over.
    loading_ = true;
    fiber_.play_turn();
    loading_ = false;
    stereo_.clear();
}

bool CoreGame::run_retrace(std::vector<ScanBytes> keys) {
    if (ended_) return false;
    keys_ = std::move(keys);
    fiber_.play_turn();
    return !ended_;
}

}  // namespace host::libretro
