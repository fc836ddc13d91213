// Saved states in a session: random save and load sequences on random key scripts end with exactly
// the pictures, sound and trace of a straight run; a loaded state saves again to the same bytes;
// and every malformed file (another version, truncated, any byte changed) is refused with one
// line and nothing loaded.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <random>
#include <span>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "frame_hash.h"
#include "host/base/errors.h"
#include "host/input/key_recording.h"
#include "host/session/session.h"
#include "host/state/game_variables.h"
#include "host/state/saved_state.h"
#include "host/state/zlib_stream.h"
#include "program_runner.h"
#include "shell/state.h"
#include "shell/visit_state.h"

namespace host {
namespace {

using Bytes = std::vector<std::uint8_t>;

using host_test::frame_hash;
std::uint64_t file_size(const std::string& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    return error ? 0 : size;
}

struct Script {
    std::string name;
    std::string keys;
    std::int64_t calendar = 1000;
};

// What one run showed: for every presented frame its retrace, the frame and how far the trace
// file had grown; the speaker's changes retrace by retrace; the trace itself.
struct Seen {
    struct Present {
        std::uint64_t retrace;
        std::uint64_t frame;
        std::uint64_t trace_size;
        bool after_load;
    };
    std::vector<Present> presents;
    std::map<std::uint64_t, std::vector<platform::SpeakerChange>> sound;
    std::string trace;
    int loads = 0;
    int refused = 0;
};

// What the front end does at a step (the n-th retrace served live).
struct Operation {
    enum Kind { Save, Load, LoadCorrupt } kind;
    int slot;
};

class Driver final : public FrontEnd {
  public:
    Driver(Session& session, std::string trace_path, std::map<std::uint64_t, Operation> plan)
        : session_(session), trace_path_(std::move(trace_path)), plan_(std::move(plan)) {}

    void queue_input(std::uint64_t, platform::KeyboardController&) override {
        const auto it = plan_.find(++step_);
        if (it == plan_.end()) return;
        const Operation& op = it->second;
        if (op.kind == Operation::Save) {
            slots_[op.slot] = session_.save_state();
        } else if (slots_.count(op.slot) != 0) {
            Bytes bytes = slots_[op.slot];
            if (op.kind == Operation::LoadCorrupt) bytes[bytes.size() / 2] ^= 0x20;
            try {
                session_.load_state(bytes);
                loaded_ = bytes;
                ++seen_.loads;
            } catch (const StateError&) {
                ++seen_.refused;
                EXPECT_EQ(op.kind, Operation::LoadCorrupt);
            }
        }
    }
    void play(const std::vector<platform::SpeakerChange>& changes, std::uint64_t) override {
        if (!changes.empty()) seen_.sound[session_.retrace()] = changes;
    }
    void present(const platform::Frame& frame) override {
        session_.flush_trace();
        seen_.presents.push_back(
            {session_.retrace(), frame_hash(frame), file_size(trace_path_), just_loaded_});
        if (just_loaded_) {
            // Taken back and saved again at once: the very same bytes.
            EXPECT_EQ(session_.save_state(), loaded_) << "at retrace " << session_.retrace();
            just_loaded_ = false;
        }
    }
    void state_loaded(std::uint64_t retrace) override {
        just_loaded_ = true;
        EXPECT_EQ(retrace, session_.retrace());
    }

    Seen& seen() { return seen_; }

  private:
    Session& session_;
    std::string trace_path_;
    std::map<std::uint64_t, Operation> plan_;
    std::map<int, Bytes> slots_;
    Bytes loaded_;
    std::uint64_t step_ = 0;
    bool just_loaded_ = false;
    Seen seen_;
};

Seen play(const Script& script, const std::string& tag, std::map<std::uint64_t, Operation> plan) {
    Options options;
    options.trace_path = host_test::output_path("state_" + tag + ".jsonl");
    std::istringstream keys(script.keys);
    platform::Pc pc(platform::make_virtual_time());
    pc.set_calendar_base(script.calendar);
    Session session(options, parse_key_script(keys, script.name), pc);
    Driver driver(session, *options.trace_path, std::move(plan));
    session.set_front_end(&driver);
    EXPECT_EQ(session.run(), 0);
    driver.seen().trace = host_test::read_file(*options.trace_path);
    return driver.seen();
}

// Every byte of the trace, every frame and every speaker change of the run with loads is the
// straight run's at the same retrace, and nothing is written while a state is replayed.
void expect_same_timeline(const Seen& straight, const Seen& loaded) {
    std::map<std::uint64_t, const Seen::Present*> at;
    for (const Seen::Present& p : straight.presents) at[p.retrace] = &p;
    std::uint64_t written = 0;        // of the loaded run's trace, compared so far
    std::uint64_t straight_from = 0;  // where the straight trace stands at the same point
    for (const Seen::Present& p : loaded.presents) {
        ASSERT_EQ(at.count(p.retrace), 1u) << "a frame at retrace " << p.retrace;
        const Seen::Present& s = *at[p.retrace];
        EXPECT_EQ(p.frame, s.frame) << "the frame of retrace " << p.retrace;
        if (p.after_load) {
            EXPECT_EQ(p.trace_size, written) << "trace written while replaying to " << p.retrace;
        } else {
            ASSERT_EQ(loaded.trace.substr(written, p.trace_size - written),
                      straight.trace.substr(straight_from, s.trace_size - straight_from))
                << "the trace up to retrace " << p.retrace;
        }
        written = p.trace_size;
        straight_from = s.trace_size;
    }
    EXPECT_EQ(loaded.trace.substr(written), straight.trace.substr(straight_from));
    for (const auto& [retrace, changes] : loaded.sound) {
        ASSERT_EQ(straight.sound.count(retrace), 1u) << "sound at retrace " << retrace;
        EXPECT_EQ(changes, straight.sound.at(retrace)) << "the sound at retrace " << retrace;
    }
}

// Leaves the title and level screens, then walks, looks, marks, plays sounds and toggles ghost
// mode at random for about 20 seconds, and quits.
Script random_script(std::uint32_t seed) {
    std::mt19937 random(seed);
    static const std::vector<std::string> keys = {
        "W",    "A",    "S",     "D",     "W", "D", "S", "A", "LShift", "Up",
        "Down", "Left", "Right", "Space", "N", "1", "2", "3", "4",      "5"};
    std::ostringstream text;
    text << "150 down Space\n153 up Space\n300 down Space\n303 up Space\n";
    std::vector<std::pair<std::uint64_t, std::string>> events;
    for (int i = 0; i < 60; ++i) {
        const std::uint64_t down = 310 + random() % 1300;
        const std::uint64_t up = down + 1 + random() % 120;
        const std::string& key = keys[random() % keys.size()];
        events.push_back({down, "down " + key});
        events.push_back({up, "up " + key});
    }
    std::stable_sort(events.begin(), events.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [retrace, what] : events) text << retrace << ' ' << what << '\n';
    text << "1750 down Esc\n1753 up Esc\n";
    return {"random_" + std::to_string(seed), text.str()};
}

Script golden_script(const std::string& name, std::int64_t calendar) {
    return {name, host_test::read_file(std::string(VOSK_TEST_DATA) + "/golden/" + name + ".keys"),
            calendar};
}

// Saves and loads at random steps: mostly within the last few seconds, now and then far back.
std::map<std::uint64_t, Operation> random_plan(std::uint32_t seed, std::uint64_t steps) {
    std::mt19937 random(seed * 7919u + 1);
    // One save and a load after it for certain, then anything.
    const std::uint64_t first_save = 1 + random() % (steps / 2);
    std::map<std::uint64_t, Operation> plan = {
        {first_save, {Operation::Save, 0}},
        {first_save + 1 + random() % (steps / 2), {Operation::Load, 0}}};
    for (int i = 0; i < 12; ++i) {
        const std::uint64_t step = 1 + random() % steps;
        const int slot = static_cast<int>(random() % 3);
        const auto roll = random() % 10;
        const Operation::Kind kind = roll < 5   ? Operation::Save
                                     : roll < 9 ? Operation::Load
                                                : Operation::LoadCorrupt;
        plan.emplace(step, Operation{kind, slot});
    }
    return plan;
}

TEST(SavedStates, RandomSavesAndLoadsEndOnTheStraightTimeline) {
    std::vector<Script> scripts = {golden_script("exit_clear", 1228),
                                   golden_script("caught", 1000)};
    for (std::uint32_t seed = 1; seed <= 3; ++seed) scripts.push_back(random_script(seed));
    for (std::size_t i = 0; i < scripts.size(); ++i) {
        const Script& script = scripts[i];
        SCOPED_TRACE(script.name);
        const Seen straight = play(script, script.name + "_straight", {});
        ASSERT_FALSE(straight.presents.empty());
        const Seen loaded =
            play(script, script.name + "_loaded",
                 random_plan(static_cast<std::uint32_t>(i + 1), straight.presents.size()));
        EXPECT_GT(loaded.loads, 0);
        expect_same_timeline(straight, loaded);
    }
}

// The title screen (from power-on), the level screen, a level in play, the level clear's fade
// and the next level's screen: each state loaded many times over, going back and forth.
TEST(SavedStates, LoadingTheSameStateAgainAndAgain) {
    const Script script = golden_script("exit_clear", 1228);
    const Seen straight = play(script, "again_straight", {});
    for (const std::uint64_t save_step : {10u, 40u, 150u, 251u, 300u, 345u}) {
        SCOPED_TRACE(save_step);
        std::map<std::uint64_t, Operation> plan = {{save_step, {Operation::Save, 0}}};
        for (std::uint64_t k = 1; k <= 4; ++k) {
            plan[save_step + k * 7] = {Operation::Load, 0};
        }
        const Seen loaded = play(script, "again_" + std::to_string(save_step), plan);
        EXPECT_EQ(loaded.loads, 4);
        expect_same_timeline(straight, loaded);
    }
}

// --- the file ----------------------------------------------------------------------------------

// A state saved by a short session at a retrace of the title screen (10), the level screen (60)
// or a level in play (400).
Bytes saved_at(std::uint64_t step) {
    const Script script = golden_script("walk_and_pan", 1000);
    Options options;
    std::istringstream keys(script.keys);
    platform::Pc pc(platform::make_virtual_time());
    pc.set_calendar_base(script.calendar);
    Session session(options, parse_key_script(keys, script.name), pc);
    struct Saver final : FrontEnd {
        Session& session;
        std::uint64_t at;
        Bytes bytes;
        Saver(Session& s, std::uint64_t a) : session(s), at(a) {}
        void queue_input(std::uint64_t retrace, platform::KeyboardController&) override {
            if (retrace == at) {
                bytes = session.save_state();
                throw platform::PowerOff{0};
            }
        }
        void play(const std::vector<platform::SpeakerChange>&, std::uint64_t) override {}
        void present(const platform::Frame&) override {}
    } saver(session, step);
    session.set_front_end(&saver);
    session.run();
    return saver.bytes;
}

std::string refusal(const Bytes& bytes) {
    try {
        decode_state(bytes);
    } catch (const StateError& error) {
        return error.what();
    }
    return "";
}

void expect_one_line(const std::string& message) {
    EXPECT_FALSE(message.empty());
    EXPECT_EQ(message.find('\n'), std::string::npos) << message;
}

TEST(StateFile, DecodesToWhatWasEncoded) {
    for (const std::uint64_t retrace : {10u, 60u, 400u}) {
        const Bytes bytes = saved_at(retrace);
        const SavedState state = decode_state(bytes);
        EXPECT_EQ(state.retrace, retrace);
        EXPECT_EQ(state.start.point,
                  retrace < 100 ? StartPoint::power_on : StartPoint::frame_loop_top);
        EXPECT_EQ(encode_state(state), bytes);
        EXPECT_FALSE(state.origin.has_value());
        // A slot's state carries how its run began, after the other sections.
        SavedState slot = state;
        slot.origin = RunOrigin{state.start.machine.calendar_base,
                                {{5, {0x39}, true}, {5, {0xE0, 0x48}, true}, {9, {0xB9}, false}}};
        EXPECT_EQ(decode_state(encode_state(slot)), slot);
        EXPECT_EQ(decode_state(encode_state(slot, StateCompression::stored)), slot);
    }
}

TEST(StateFile, AnotherVersionIsRefusedNamingBoth) {
    Bytes bytes = saved_at(400);
    Bytes format = bytes;
    format[9] = 7;
    EXPECT_EQ(refusal(format), "state format version 7; this mrvosk reads version 1");
    Bytes program = bytes;
    ASSERT_EQ(std::string(program.begin() + 11, program.begin() + 16), VOSK_VERSION);
    program[11] = '9';
    EXPECT_EQ(refusal(program), "state made by mrvosk 9" + std::string(VOSK_VERSION).substr(1) +
                                    "; this is mrvosk " VOSK_VERSION);
    Bytes magic = bytes;
    magic[0] = 'X';
    EXPECT_EQ(refusal(magic), "not a mrvosk state");
}

TEST(StateFile, EveryTruncationIsRefused) {
    const Bytes bytes = saved_at(400);
    for (std::size_t size = 0; size < bytes.size(); ++size) {
        const std::string message = refusal(Bytes(bytes.begin(), bytes.begin() + size));
        ASSERT_FALSE(message.empty()) << "cut to " << size;
        expect_one_line(message);
    }
    Bytes longer = bytes;
    longer.push_back(0);
    EXPECT_EQ(refusal(longer), "state has 1 bytes after its end");
}

TEST(StateFile, EveryChangedByteIsRefused) {
    for (const std::uint64_t retrace : {60u, 400u}) {
        const Bytes bytes = saved_at(retrace);
        for (std::size_t at = 0; at < bytes.size(); ++at) {
            for (const std::uint8_t flip : {0x01, 0x80}) {
                Bytes changed = bytes;
                changed[at] ^= flip;
                const std::string message = refusal(changed);
                ASSERT_FALSE(message.empty()) << "byte " << at << " changed";
                expect_one_line(message);
            }
        }
    }
}

// Well-formed files whose contents are wrong: what the checksum cannot catch, the sections do.
TEST(StateFile, ValuesOutOfPlaceAreRefused) {
    const SavedState good = decode_state(saved_at(400));
    const std::vector<std::pair<std::string, std::function<void(SavedState&)>>> cases = {
        {"state section RTRC: retrace 5 is not after its start",
         [](SavedState& s) { s.retrace = 5; }},
        {"state section MACH: the time is not that of retrace " +
             std::to_string(good.start.machine.retraces),
         [](SavedState& s) { s.start.machine.now_dots += 10'000'000; }},
        {"state section VGA: dac[767] is 255, outside 0..63",
         [](SavedState& s) { s.start.machine.vga.dac.back() = 255; }},
        {"state section PIT: divisor is 0, outside 1..65536",
         [](SavedState& s) { s.start.machine.speaker.divisor = 0; }},
        {"state section KBD: queue holds 65537 bytes, outside 0..65536",
         [](SavedState& s) { s.start.machine.keyboard.queue.resize(65537); }},
        {"state section KEYS: a key at retrace 9 out of order",
         [](SavedState& s) {
             s.keys.push_back({9, 0x1E});
         }},
        {"game variables: truncated", [](SavedState& s) { s.start.game.pop_back(); }},
        {"state section SND: synthesizer out of range", [](SavedState& s) { s.sound.phase = 2.0; }},
        {"state section RUN: a run that began at another time",
         [](SavedState& s) {
             s.origin = RunOrigin{s.start.machine.calendar_base + 1, {}};
         }},
        {"state section RUN: a key at retrace 401 out of order",
         [](SavedState& s) {
             s.origin = RunOrigin{s.start.machine.calendar_base, {{150, {0x39}, true}}};
             s.origin->keys.push_back({401, {0xB9}, false});
         }},
        {"state section RUN: a key at retrace 100 out of order",
         [](SavedState& s) {
             s.origin = RunOrigin{s.start.machine.calendar_base, {{150, {0x39}, true}}};
             s.origin->keys.push_back({100, {0xB9}, false});
         }},
        {"state section RUN: a key's bytes",
         [](SavedState& s) {
             s.origin = RunOrigin{s.start.machine.calendar_base,
                                  {{150, std::vector<std::uint8_t>(17, 0x39), true}}};
         }},
        {"game variables: camera_tile_x is 41, outside 0..40",
         [](SavedState& s) {
             restore_game_variables(s.start.game);
             vosk::camera_tile_x = 41;
             s.start.game = game_variables_now();
         }},
    };
    for (const auto& [expected, spoil] : cases) {
        SavedState bad = good;
        spoil(bad);
        EXPECT_EQ(refusal(encode_state(bad)), expected);
    }
}

// Every value a device's field list allows at its ends, and the values just past them, through
// the file: the device takes the first and refuses the second, naming the field. The lists are
// where docs/state-format.md's values come from, so this holds the document to the checks.
template <typename Int>
bool representable(std::int64_t value) {
    if (value < 0) return value >= static_cast<std::int64_t>(std::numeric_limits<Int>::min());
    return static_cast<std::uint64_t>(value) <= std::numeric_limits<Int>::max();
}

// Puts `value` into a field: an integer as it is, an array into its middle element, a queue as
// its length.
template <typename T>
bool put_value(T& field, std::int64_t value) {
    if constexpr (std::is_integral_v<T>) {
        if (!representable<T>(value)) return false;
        field = static_cast<T>(value);
    } else if constexpr (requires { field.resize(0); }) {
        if (value < 0) return false;
        field.resize(static_cast<std::size_t>(value));
    } else if constexpr (platform::detail::IndexedIntegers<T>) {
        using Element = std::remove_cvref_t<decltype(field[0])>;
        if (!representable<Element>(value)) return false;
        field[field.size() / 2] = static_cast<Element>(value);
    } else {
        return false;  // a kind of field no list bounds
    }
    return true;
}

std::vector<std::int64_t> just_outside(const platform::Values& values) {
    if (values.kind == platform::Values::Kind::range) return {values.first - 1, values.second + 1};
    return {values.first - 1, values.first + 1, values.second + 1};
}

template <typename Part, typename Fields>
void expect_the_list_is_checked(const SavedState& good, const std::string& section,
                                Part& (*part_of)(SavedState&), const Fields& fields) {
    int checked = 0;
    platform::for_each_field(fields, [&](const auto& field) {
        if (!field.values.checked()) return;
        ++checked;
        SCOPED_TRACE(field.name);
        for (const std::int64_t value : {field.values.first, field.values.second}) {
            SavedState edge = good;
            ASSERT_TRUE(put_value(part_of(edge).*field.member, value));
            EXPECT_EQ(refusal(encode_state(edge)), "") << value;
        }
        for (const std::int64_t value : just_outside(field.values)) {
            SavedState bad = good;
            if (value == field.values.second || !put_value(part_of(bad).*field.member, value)) {
                continue;
            }
            const std::string message = refusal(encode_state(bad));
            EXPECT_EQ(message.rfind("state section " + section + ": " + field.name, 0), 0u)
                << value << ": " << message;
            EXPECT_NE(message.find(field.values.text()), std::string::npos) << message;
        }
    });
    EXPECT_GT(checked, 0) << section << " checks nothing";
}

TEST(StateFile, EveryDeviceValueTheListsBoundIsChecked) {
    const SavedState good = decode_state(saved_at(400));
    expect_the_list_is_checked(
        good, "MACH", +[](SavedState& s) -> platform::PcState& { return s.start.machine; },
        platform::kMachineFields);
    expect_the_list_is_checked(
        good, "VGA", +[](SavedState& s) -> platform::VgaState& { return s.start.machine.vga; },
        platform::kVgaFields);
    expect_the_list_is_checked(
        good, "PIT",
        +[](SavedState& s) -> platform::PitSpeakerState& { return s.start.machine.speaker; },
        platform::kPitSpeakerFields);
    expect_the_list_is_checked(
        good, "KBD",
        +[](SavedState& s) -> platform::KeyboardState& { return s.start.machine.keyboard; },
        platform::kKeyboardFields);
}

// Puts `value` into the game variable `name` (an integer, or the middle element of an array).
struct SetVariable {
    std::string name;
    std::int64_t to;
    template <typename T>
    void put(T& variable) {
        if constexpr (std::is_integral_v<T>) {
            variable = static_cast<T>(to);
        } else if constexpr (requires {
                                 variable.size();
                                 variable[0] = 0;
                             }) {
            variable[variable.size() / 2] =
                static_cast<std::remove_cvref_t<decltype(variable[0])>>(to);
        }
    }
    template <typename T>
    void value(const char* row, T& variable, const T&, const vosk::Range&) {
        if (row == name) put(variable);
    }
    template <typename T, typename Table>
    void pointer(const char*, T&, const T&, const Table&) {}
};

// The same of the game's state lists: every variable with a range in its row takes both ends and
// refuses the values past them.
TEST(StateFile, EveryGameVariableWithARangeIsChecked) {
    const SavedState good = decode_state(saved_at(400));
    const auto with = [&](const std::string& name, std::int64_t value) {
        SavedState changed = good;
        restore_game_variables(changed.start.game);
        vosk::visit_game_state(SetVariable{name, value});
        changed.start.game = game_variables_now();
        return refusal(encode_state(changed));
    };
    const std::vector<VariableRange> ranges = game_variable_ranges();
    ASSERT_FALSE(ranges.empty());
    for (const VariableRange& range : ranges) {
        SCOPED_TRACE(range.name);
        EXPECT_EQ(with(range.name, range.lowest), "");
        EXPECT_EQ(with(range.name, range.highest), "");
        const std::string outside =
            ", outside " + std::to_string(range.lowest) + ".." + std::to_string(range.highest);
        EXPECT_EQ(
            with(range.name, range.lowest - 1),
            "game variables: " + range.name + " is " + std::to_string(range.lowest - 1) + outside);
        EXPECT_EQ(
            with(range.name, range.highest + 1),
            "game variables: " + range.name + " is " + std::to_string(range.highest + 1) + outside);
    }
}

TEST(StateFile, OurZlibStreamIsZlibs) {
    // A stored block and a block with the fixed codes written by hand, as any zlib writes them.
    const Bytes stored = {0x78, 0x01, 0x01, 0x03, 0x00, 0xFC, 0xFF,
                          'a',  'b',  'c',  0x02, 0x4D, 0x01, 0x27};
    EXPECT_EQ(zlib_decompress(stored, 3), (Bytes{'a', 'b', 'c'}));
    Bytes data;
    for (int i = 0; i < 5000; ++i) data.push_back(static_cast<std::uint8_t>((i * i) % 251 % 7));
    EXPECT_EQ(zlib_decompress(zlib_compress(data), data.size()), data);
    EXPECT_EQ(adler32(data), adler32(data));
    EXPECT_EQ(crc32(Bytes{'1', '2', '3', '4', '5', '6', '7', '8', '9'}), 0xCBF43926u);
    EXPECT_EQ(adler32(Bytes{'W', 'i', 'k', 'i', 'p', 'e', 'd', 'i', 'a'}), 0x11E60398u);
    EXPECT_THROW(zlib_decompress(zlib_compress(data), data.size() - 1), StateError);
    EXPECT_THROW(zlib_decompress(zlib_compress(data), data.size() + 1), StateError);
}

// The stored-block stream (for the libretro core's states in memory) reads back as the
// compressed one does, and a state in it decodes to the same state.
TEST(StateFile, StoredBlocksReadBackAsTheCompressedStreamDoes) {
    std::mt19937 random(17);
    for (const std::size_t size : {0u, 1u, 65535u, 65536u, 200000u}) {
        Bytes data(size);
        for (std::uint8_t& byte : data) byte = static_cast<std::uint8_t>(random() % 5);
        EXPECT_EQ(zlib_decompress(zlib_store(data), size), data) << size << " bytes";
    }
    for (const std::uint64_t retrace : {60u, 400u}) {
        const SavedState state = decode_state(saved_at(retrace));
        const Bytes stored = encode_state(state.start, state.keys, state.retrace, state.sound,
                                          StateCompression::stored);
        EXPECT_EQ(decode_state(stored), state);
        Bytes cut(stored.begin(), stored.end() - 5);
        EXPECT_FALSE(refusal(cut).empty());
    }
}

// Both ways to the CRC, folded by carry-less multiplication (where this processor can) and
// sixteen bytes at a time through the tables, are the byte-at-a-time CRC for every alignment and
// for every length around the sixteen- and sixty-four-byte steps.
TEST(StateFile, TheWideChecksumIsTheByteAtATimeOne) {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    const auto byte_at_a_time = [&table](std::span<const std::uint8_t> data) {
        std::uint32_t c = 0xFFFFFFFFu;
        for (const std::uint8_t byte : data) c = table[(c ^ byte) & 0xFF] ^ (c >> 8);
        return c ^ 0xFFFFFFFFu;
    };
    std::mt19937 random(5);
    Bytes data(4099);
    for (std::uint8_t& byte : data) byte = static_cast<std::uint8_t>(random());
    for (std::size_t from = 0; from < 9; ++from) {
        for (std::size_t size = 0; from + size <= data.size(); size += size < 200 ? 1 : 997) {
            const std::span<const std::uint8_t> part = std::span(data).subspan(from, size);
            ASSERT_EQ(crc32(part), byte_at_a_time(part)) << from << "+" << size;
            ASSERT_EQ(crc32_by_tables(part), byte_at_a_time(part)) << from << "+" << size;
        }
    }
}

// Both ways to the Adler-32, by the vector instructions (where this processor has them) and in
// sixteen lanes, are the byte-at-a-time sum, for lengths around the lanes, the vectors' blocks and
// the blocks the sums are reduced after, and at the largest sums (all bytes 0xFF).
TEST(StateFile, TheFastAdlerIsTheByteAtATimeOne) {
    const auto byte_at_a_time = [](std::span<const std::uint8_t> data) {
        std::uint32_t a = 1;
        std::uint32_t b = 0;
        for (const std::uint8_t byte : data) {
            a = (a + byte) % 65521;
            b = (b + a) % 65521;
        }
        return b << 16 | a;
    };
    std::mt19937 random(9);
    Bytes noise(300'000);
    for (std::uint8_t& byte : noise) byte = static_cast<std::uint8_t>(random());
    const Bytes full(300'000, 0xFF);
    for (const Bytes* data : std::array<const Bytes*, 2>{&noise, &full}) {
        for (const std::size_t size :
             {0u,    1u,    15u,   16u,   17u,   31u,   32u,    33u,    255u,   5535u,
              5536u, 5537u, 5551u, 5552u, 5553u, 5568u, 11072u, 11104u, 99999u, 300000u}) {
            const std::span<const std::uint8_t> part = std::span(*data).first(size);
            ASSERT_EQ(adler32(part), byte_at_a_time(part)) << size << " bytes";
            ASSERT_EQ(adler32_by_lanes(part), byte_at_a_time(part)) << size << " bytes";
        }
    }
}

TEST(StateFile, TheRecordingOfALoadedRunNamesItsState) {
    const std::string path = host_test::output_path("state_recording.keys");
    {
        KeyRecording recording(path, 1000, std::string("walk 1.state"));
        recording.record(500, {0x11}, true);
        recording.close();
    }
    EXPECT_EQ(host_test::read_file(path),
              "# Keys of a mrvosk window session that starts from the state 'walk 1.state'. "
              "Replay it with\n#   mrvosk --headless --load-state 'walk 1.state' --keys " +
                  path + "\n500 down W\n");
}

}  // namespace
}  // namespace host
