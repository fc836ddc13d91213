// A state another version of the program saved is played again by this one, from power-on
// through the keys it carries, with --replay-old-state: the run goes on from its retrace as the
// straight run does, the player is told how long the replay takes and whether it led to the
// file's own state, and the file is only ever read.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "host/base/errors.h"
#include "host/input/key_script.h"
#include "host/state/saved_state.h"
#include "other_version.h"
#include "program_runner.h"

namespace host_test {
namespace {

using Bytes = std::vector<std::uint8_t>;
using host_test::as_written_by;
using host_test::bytes_of;
using host_test::of_another_layout;

std::string quoted(const std::string& path) {
    return "'" + path + "'";
}

std::string golden_keys() {
    return read_file(std::string(VOSK_TEST_DATA) + "/golden/exit_clear.keys");
}

// The exit_clear run's keys up to `retrace`, as a slot keeps them.
host::RunOrigin origin_to(std::uint64_t retrace) {
    std::istringstream script(golden_keys());
    host::RunOrigin origin{1228, {}};
    for (const host::KeyEvent& key : host::parse_key_script(script, "keys").events()) {
        if (key.retrace > retrace) break;
        origin.keys.push_back({key.retrace, key.bytes, (key.bytes.back() & 0x80) == 0});
    }
    return origin;
}

struct Played {
    ProgramResult result;
    std::string trace;
};

Played play(const std::string& tag, const std::string& extra) {
    const std::string keys = write_output_file("older_" + tag + ".keys", golden_keys());
    const std::string trace = output_path("older_" + tag + ".jsonl");
    Played played{run_mrvosk("--headless --time 1228 --keys " + quoted(keys) + " --trace " +
                                 quoted(trace) + " " + extra,
                             "older_" + tag),
                  read_file(trace)};
    return played;
}

bool ends_with(const std::string& whole, const std::string& end) {
    return whole.size() >= end.size() &&
           whole.compare(whole.size() - end.size(), end.size(), end) == 0;
}

constexpr std::uint64_t kAt = 250;

// The exit_clear run's state at kAt with its run's origin, as this build writes a slot.
Bytes slot_state() {
    const std::string path = output_path("older_bare.state");
    const Played saved = play("save", "--save-state " + std::to_string(kAt) + ":" + quoted(path));
    EXPECT_EQ(saved.result.exit_code, 0) << saved.result.err;
    const std::string bare = read_file(path);
    host::SavedState state = host::decode_state(bytes_of(bare));
    state.origin = origin_to(kAt);
    // A slot carries what it shows of itself, which is no part of the game a replay reaches.
    state.view = host::SlotView{
        0,
        {0xFF000000u},
        std::vector<std::uint8_t>(host::SlotView::kWidth * host::SlotView::kHeight, 0)};
    return host::encode_state(state);
}

std::string write_state(const std::string& name, const Bytes& bytes) {
    return write_output_file(name, std::string(bytes.begin(), bytes.end()));
}

TEST(OlderStates, AreReplayedFromPowerOnToTheSameRetrace) {
    const Played straight = play("straight", "");
    ASSERT_EQ(straight.result.exit_code, 0) << straight.result.err;
    const Bytes ours = slot_state();
    struct Case {
        std::string name;
        Bytes file;
        std::string outcome;
    };
    const std::vector<Case> cases = {
        {"same_layout", as_written_by(ours, "0.9.0"), "the same state as the file's"},
        {"other_layout", as_written_by(of_another_layout(ours, origin_to(kAt), kAt), "0.9.0"),
         "its sections are another version's, so it cannot be compared"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = write_state("older_" + c.name + ".state", c.file);
        const Played loaded = play(c.name, "--load-state " + quoted(path) + " --replay-old-state");
        ASSERT_EQ(loaded.result.exit_code, 0) << loaded.result.err;
        EXPECT_TRUE(ends_with(straight.trace, loaded.trace));
        EXPECT_GT(loaded.trace.size(), 1000u);
        EXPECT_NE(loaded.result.err.find("was saved by mrvosk 0.9.0; replaying its 0:03 of play "
                                         "(250 retraces) from power-on, about "),
                  std::string::npos)
            << loaded.result.err;
        EXPECT_NE(loaded.result.err.find("replayed to retrace 250 in "), std::string::npos);
        EXPECT_NE(loaded.result.err.find(c.outcome), std::string::npos) << loaded.result.err;
        EXPECT_EQ(read_file(path), std::string(c.file.begin(), c.file.end()));
    }
}

// A build whose rules changed leads the same keys elsewhere: the player is told, the run goes on
// from where the replay led, and the file is kept as it was.
TEST(OlderStates, AReplayThatLeadsElsewhereSaysSoAndKeepsTheFile) {
    host::SavedState state = host::decode_state(slot_state());
    // The game the file holds is not the one its keys lead to here: one step more to the right.
    state.origin->keys.pop_back();
    const Bytes file = as_written_by(host::encode_state(state), "0.9.0");
    const std::string path = write_state("older_elsewhere.state", file);
    const Played loaded = play("elsewhere", "--load-state " + quoted(path) + " --replay-old-state");
    EXPECT_EQ(loaded.result.exit_code, 0) << loaded.result.err;
    EXPECT_NE(loaded.result.err.find("it leads elsewhere (the game's rules changed since): going "
                                     "on from the replay, the file is kept as it was"),
              std::string::npos)
        << loaded.result.err;
    EXPECT_EQ(read_file(path), std::string(file.begin(), file.end()));
}

TEST(OlderStates, AreOfferedAndRefusedWithOneLine) {
    const Bytes ours = slot_state();
    host::SavedState bare = host::decode_state(ours);
    bare.origin.reset();
    // By their names relative to the run's folder: a message cuts a long name short.
    const std::string older = "older_offered.state";
    const std::string keyless = "older_keyless.state";
    write_state(older, as_written_by(ours, "0.9.0"));
    write_state(keyless, as_written_by(host::encode_state(bare), "0.9.0"));
    const std::string ours_path = write_state("older_ours.state", ours);
    struct Case {
        std::string args, message;
    };
    const std::vector<Case> cases = {
        {"--load-state " + quoted(older),
         "cannot load state " + host::quoted_input(older) +
             ": state made by mrvosk 0.9.0; this is mrvosk " +
             std::string(host::program_version()) +
             " (--replay-old-state plays it again from power-on through its keys, about "},
        {"--load-state " + quoted(keyless) + " --replay-old-state",
         "': state made by mrvosk 0.9.0; this is mrvosk " + std::string(host::program_version()) +
             ", and it carries no keys from power-on to replay\n"},
        {"--replay-old-state", "--replay-old-state needs --load-state\n"},
    };
    for (const Case& c : cases) {
        const ProgramResult r = run_mrvosk("--headless " + c.args, "older_refused");
        EXPECT_EQ(r.exit_code, 2) << c.args;
        // The file is named first (quoted, shortened when long), then the reason.
        EXPECT_EQ(r.err.rfind(c.args.starts_with("--load") ? "mrvosk: cannot load state '"
                                                           : "mrvosk: " + c.message,
                              0),
                  0u)
            << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    }
    // A state of this version loads as ever with the option, nothing replayed.
    const ProgramResult r = run_mrvosk("--headless --load-state " + quoted(ours_path) +
                                           " --replay-old-state " + "--max-retraces 400",
                                       "older_ours");
    EXPECT_EQ(r.err.find("replay"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace host_test
