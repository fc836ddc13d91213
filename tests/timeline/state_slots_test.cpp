// The quick-save slots on disk and the host's notes on the picture.
#include "host/timeline/state_slots.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "host/base/errors.h"
#include "host/base/options.h"
#include "host/base/whole_file.h"
#include "host/input/key_script.h"
#include "host/picture/timeline_overlay.h"
#include "host/session/session.h"
#include "host/state/saved_state.h"
#include "program_runner.h"

namespace host {
namespace {

// An absolute data folder wins over the home folder; a relative one is passed over as if it were
// unset. With neither variable set there is no folder, and the result is empty.
TEST(StateSlots, LiveInTheDataFolder) {
    struct Case {
        const char* xdg_data_home;
        const char* home;
        std::optional<std::filesystem::path> folder;
    };
    const Case cases[] = {
        {"/data", "/home/p", std::filesystem::path("/data/mrvosk/states")},
        {"relative", "/home/p", std::filesystem::path("/home/p/.local/share/mrvosk/states")},
        {nullptr, "/home/p", std::filesystem::path("/home/p/.local/share/mrvosk/states")},
        {"", "", std::nullopt},
        {nullptr, nullptr, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StateSlots::folder_for(c.xdg_data_home, c.home), c.folder)
            << (c.xdg_data_home ? c.xdg_data_home : "(unset)");
    }
}

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// The state of a run whose clock began at `calendar`, at `retrace` of the title screen, after a
// press of Space at retrace 5.
Bytes state_of_run(std::int64_t calendar, std::uint64_t retrace) {
    Options options;
    std::istringstream script("5 down Space\n8 up Space\n");
    platform::Pc pc(platform::make_virtual_time());
    pc.set_calendar_base(calendar);
    Session session(options, parse_key_script(script, "keys"), pc);
    struct Saver final : FrontEnd {
        Session& session;
        std::uint64_t at;
        Bytes bytes;
        Saver(Session& s, std::uint64_t a) : session(s), at(a) {}
        void queue_input(std::uint64_t retrace, platform::KeyboardController&) override {
            if (retrace < at) return;
            bytes = session.save_state();
            throw platform::PowerOff{0};
        }
        void play(const std::vector<platform::SpeakerChange>&, std::uint64_t) override {}
        void present(const platform::Frame&) override {}
    } saver(session, retrace);
    session.set_front_end(&saver);
    session.run();
    return saver.bytes;
}

KeyLog space_tapped() {
    KeyLog keys;
    keys.append({5, {0x39}, true});
    keys.append({8, {0xB9}, false});
    return keys;
}

// The keys a save is given (they outlive the call they are made in).
const KeyLog* given(const KeyLog& keys) {
    return &keys;
}

fs::path fresh_folder(const std::string& name) {
    const fs::path folder = host_test::output_path(name);
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

std::vector<std::string> files_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(StateSlots, OneFileHoldsTheStateAndTheRunThatLedToIt) {
    const fs::path folder = fresh_folder("one-file");
    const StateSlots slots(folder);
    EXPECT_FALSE(slots.load(2).has_value()) << "an empty slot";
    const Bytes state = state_of_run(1234, 20);
    slots.save(2, state, given(space_tapped()));
    EXPECT_EQ(files_in(folder), std::vector<std::string>{"slot-2.state"});

    const std::optional<StoredSlot> stored = slots.load(2);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->keys, space_tapped());
    EXPECT_EQ(stored->calendar_seconds, 1234);
    // The file is the state with its run's origin: the same machine and game.
    SavedState loaded = decode_state(stored->state);
    ASSERT_TRUE(loaded.origin.has_value());
    EXPECT_EQ(loaded.origin->calendar_seconds, 1234);
    loaded.origin.reset();
    EXPECT_EQ(encode_state(loaded), state);

    // Saved again, the slot is the new one whole, and nothing is left beside it.
    slots.save(2, state_of_run(99, 30), given(KeyLog{}));
    EXPECT_EQ(slots.load(2)->calendar_seconds, 99);
    EXPECT_EQ(slots.load(2)->keys, KeyLog{});
    EXPECT_EQ(files_in(folder), std::vector<std::string>{"slot-2.state"});
}

// An undone save puts back what the slot held before, byte for byte, or leaves it empty; a
// state that knew no keys goes back knowing none.
TEST(StateSlots, ARestoreGivesBackWhatTheSlotHeld) {
    const fs::path folder = fresh_folder("restore");
    const StateSlots slots(folder);
    slots.save(1, state_of_run(1234, 20), given(space_tapped()));
    const std::optional<StoredSlot> first = slots.load(1);
    slots.save(1, state_of_run(1234, 30), given(space_tapped()));
    slots.restore(1, first);
    ASSERT_TRUE(slots.load(1).has_value());
    EXPECT_EQ(slots.load(1)->state, first->state);
    EXPECT_EQ(slots.load(1)->keys, first->keys);

    slots.restore(1, std::nullopt);
    EXPECT_FALSE(slots.load(1).has_value());
    EXPECT_TRUE(files_in(folder).empty());

    const StoredSlot bare{state_of_run(77, 25), std::nullopt};
    slots.restore(2, bare);
    ASSERT_TRUE(slots.load(2).has_value());
    EXPECT_EQ(slots.load(2)->state, bare.state);
    EXPECT_FALSE(slots.load(2)->keys.has_value());
}

// A state file brought in carries its run's keys and clock when it is a slot's, and none when it
// is a bare state.
TEST(StateSlots, AStateFileBringsItsRunWhenItCarriesIt) {
    const fs::path folder = fresh_folder("state-file");
    const StateSlots slots(folder);
    const Bytes bare = state_of_run(1234, 20);
    slots.save(3, bare, given(space_tapped()));
    const StoredSlot slot_file = stored_state_file(slots.load(3)->state);
    EXPECT_EQ(slot_file.keys, space_tapped());
    EXPECT_EQ(slot_file.calendar_seconds, 1234);
    EXPECT_FALSE(stored_state_file(bare).keys.has_value());
    EXPECT_THROW(stored_state_file(Bytes{1, 2, 3}), StateError);
}

// A slot saved as a pair (the state file beside a key script) still loads with its keys; its
// next save makes it one file, so that old keys never sit beside a new state.
TEST(StateSlots, AnOlderPairStillLoadsAndBecomesOneFile) {
    const fs::path folder = fresh_folder("pair");
    const StateSlots slots(folder);
    const Bytes state = state_of_run(500, 20);
    write_whole_file(slots.state_path(1),
                     std::string_view(reinterpret_cast<const char*>(state.data()), state.size()));
    write_whole_file(slots.keys_path(1), "# keys\n5 down Space\n8 up Space\n");
    const std::optional<StoredSlot> stored = slots.load(1);
    ASSERT_TRUE(stored.has_value());
    EXPECT_TRUE(same_bytes(*stored->keys, space_tapped()));
    EXPECT_EQ(stored->calendar_seconds, 500);

    slots.save(1, state, given(space_tapped()));
    EXPECT_EQ(files_in(folder), std::vector<std::string>{"slot-1.state"});
    // A pair whose keys are gone loads without them.
    const StateSlots other(fresh_folder("pair-without-keys"));
    write_whole_file(other.state_path(1),
                     std::string_view(reinterpret_cast<const char*>(state.data()), state.size()));
    EXPECT_EQ(other.load(1)->keys, std::nullopt);
}

// The state kept at the close sits beside the slots' folder, never in it: saving a slot leaves
// it alone, keeping it leaves every slot alone, and it loads with its keys and clock.
TEST(StateSlots, TheStateKeptAtTheCloseIsNoSlot) {
    const fs::path data = fresh_folder("resume");
    const StateSlots slots(data / "states");
    const ResumeState resume(data / "states");
    EXPECT_EQ(resume.path(), data / "resume.state");
    EXPECT_FALSE(resume.kept());
    EXPECT_EQ(resume.load(), std::nullopt);

    const Bytes kept = state_of_run(4321, 25);
    resume.keep(kept, given(space_tapped()));
    EXPECT_EQ(files_in(data), std::vector<std::string>{"resume.state"});
    for (int slot = 1; slot <= StateSlots::kSlots; ++slot)
        EXPECT_EQ(slots.load(slot), std::nullopt);

    for (int slot = 1; slot <= StateSlots::kSlots; ++slot)
        slots.save(slot, state_of_run(7, 30), given(KeyLog{}));
    const std::optional<StoredSlot> stored = resume.load();
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->keys, space_tapped());
    EXPECT_EQ(stored->calendar_seconds, 4321);
    SavedState loaded = decode_state(stored->state);
    loaded.origin.reset();
    EXPECT_EQ(encode_state(loaded), kept);

    // One whose past is not known is kept bare, with no run in the file to claim one.
    resume.keep(kept, nullptr);
    const std::optional<StoredSlot> bare = resume.load();
    ASSERT_TRUE(bare.has_value());
    EXPECT_EQ(bare->keys, std::nullopt);
    EXPECT_EQ(bare->state, kept);
}

TEST(StateSlots, EveryErrorNamesTheSlotsFile) {
    const fs::path folder = fresh_folder("errors");
    const StateSlots slots(folder);
    const std::string path = slots.state_path(3).string();
    // The whole path, however long: the file's name is at its end.
    ASSERT_GT(path.size(), kQuotedLength);
    const std::string named = "'" + path + "'";
    const Bytes state = state_of_run(7, 20);
    struct Case {
        const char* what;
        std::function<void()> make;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"truncated", [&] { write_whole_file(path, std::string(10, 'M')); },
         "cannot load state " + named + ": not a mrvosk state"},
        {"cut short",
         [&] {
             write_whole_file(path, std::string_view(reinterpret_cast<const char*>(state.data()),
                                                     state.size() / 2));
         },
         "cannot load state " + named + ": state file: truncated"},
        {"a folder",
         [&] {
             fs::remove(path);
             fs::create_directory(path);
         },
         "cannot read state " + named + ": Is a directory"},
        {"a replay far ahead",
         [&] {
             fs::remove(path);
             SavedState far = decode_state(state);
             far.retrace = 5'000'000;
             const Bytes bytes = encode_state(far);
             write_whole_file(
                 path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
         },
         "cannot load state " + named + ": its replay of " +
             std::to_string(5'000'000 - decode_state(state).start.machine.retraces) +
             " retraces (to retrace 5000000) is longer than a load may take (65536)"},
        {"larger than any state",
         [&] {
             fs::remove(path);
             std::ofstream(path).close();
             fs::resize_file(path, kLargestStateFile + 1);
         },
         "cannot load state " + named + ": larger than any state"},
    };
    for (const Case& c : cases) {
        c.make();
        try {
            slots.load(3);
            ADD_FAILURE() << c.what << ": loaded";
        } catch (const RunError& error) {
            EXPECT_EQ(error.what(), c.message) << c.what;
        }
    }
}

TEST(StateSlots, AFolderThatCannotBeMadeSaysSo) {
    const fs::path file = fresh_folder("not-a-folder") / "file";
    write_whole_file(file, "x");
    const StateSlots slots(file / "states");
    try {
        slots.save(1, state_of_run(7, 20), given(KeyLog{}));
        ADD_FAILURE() << "saved";
    } catch (const RunError& error) {
        EXPECT_EQ(error.what(), "cannot write '" + slots.state_path(1).string() + "'" +
                                    ": cannot make the folder: Not a directory");
    }
}

// The slot is one file renamed into place: whatever step a save fails at, or is killed at, the
// slot is the old one whole (or the new one, once renamed), with its own keys, and a failure
// leaves nothing beside it.
TEST(StateSlots, ASaveThatFailsOrIsKilledLeavesAWholeSlot) {
    const Bytes old_state = state_of_run(100, 20);
    const Bytes new_state = state_of_run(200, 30);
    for (const WriteStep step : {WriteStep::create_temporary, WriteStep::write, WriteStep::sync,
                                 WriteStep::rename, WriteStep::sync_folder}) {
        for (const bool killed : {false, true}) {
            const fs::path folder = fresh_folder("faults");
            const StateSlots slots(folder);
            slots.save(1, old_state, given(space_tapped()));
            const std::string before = host_test::read_file(slots.state_path(1).string());
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                set_write_faults([&](WriteStep now) {
                    if (now != step) return 0;
                    if (killed) ::_exit(9);
                    return ENOSPC;
                });
                int code = 0;
                try {
                    slots.save(1, new_state, given(KeyLog{}));
                } catch (const RunError&) {
                    code = 1;
                }
                ::_exit(code);
            }
            int status = 0;
            ::waitpid(child, &status, 0);
            const std::string label =
                std::to_string(static_cast<int>(step)) + (killed ? " killed" : " failed");
            const std::optional<StoredSlot> stored = slots.load(1);
            ASSERT_TRUE(stored.has_value()) << label;
            const bool renamed = step == WriteStep::sync_folder;
            EXPECT_EQ(stored->calendar_seconds, renamed ? 200 : 100) << label;
            EXPECT_EQ(stored->keys, renamed ? KeyLog{} : space_tapped()) << label;
            if (!renamed) {
                EXPECT_TRUE(host_test::read_file(slots.state_path(1).string()) == before) << label;
            }
            if (!killed) {
                EXPECT_EQ(WEXITSTATUS(status), renamed ? 0 : 1) << label;
                EXPECT_EQ(files_in(folder), std::vector<std::string>{"slot-1.state"}) << label;
            }
        }
    }
}

// A disk that fills part way through the state: the save fails, naming the slot's file, and the
// old slot is left as it was.
TEST(StateSlots, AFullDiskLeavesTheOldSlot) {
    const fs::path folder = fresh_folder("full");
    const StateSlots slots(folder);
    slots.save(1, state_of_run(100, 20), given(space_tapped()));
    const std::string before = host_test::read_file(slots.state_path(1).string());
    const Bytes bigger = state_of_run(200, 400);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A file size limit below the state: the write fails with EFBIG part way, as on a disk
        // that fills.
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{512, 512};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        try {
            slots.save(1, bigger, given(KeyLog{}));
        } catch (const RunError& error) {
            const std::string expected =
                "cannot write '" + slots.state_path(1).string() + "'" + ": File too large";
            ::_exit(error.what() == expected ? 0 : 2);
        }
        ::_exit(1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: saved; 2: another message";
    EXPECT_TRUE(host_test::read_file(slots.state_path(1).string()) == before);
    EXPECT_EQ(files_in(folder), std::vector<std::string>{"slot-1.state"});
}

// Two windows saving one slot at once: each writes a temporary of its own, and the slot is one
// of the two saves whole.
TEST(StateSlots, TwoSavesAtOnceLeaveOneWholeSlot) {
    const fs::path folder = fresh_folder("racing");
    const Bytes first = state_of_run(111, 20);
    const Bytes second = state_of_run(222, 30);
    std::vector<pid_t> children;
    for (const Bytes* state : {&first, &second}) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const StateSlots slots(folder);
            for (int i = 0; i < 20; ++i) slots.save(4, *state, given(KeyLog{}));
            ::_exit(0);
        }
        children.push_back(child);
    }
    const StateSlots slots(folder);
    for (int i = 0; i < 200; ++i) {
        const std::optional<StoredSlot> stored = slots.load(4);
        if (!stored) continue;
        ASSERT_TRUE(stored->calendar_seconds == 111 || stored->calendar_seconds == 222);
    }
    for (const pid_t child : children) {
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    EXPECT_EQ(files_in(folder), std::vector<std::string>{"slot-4.state"});
}

TEST(TimelineOverlay, TheBarIsFilledUpToThePosition) {
    const auto bar_end = [](std::uint64_t retrace) {
        platform::Frame frame;
        draw_timeline(frame, {.retrace = retrace, .first = 1000, .last = 3000, .mode = "PLAY 1X"});
        // The fill colour is read at the bar's left end, and the scan goes right until the colour
        // changes. The bar runs from 3 to the width less 3, so 2000, halfway from 1000 to 3000,
        // ends in its middle.
        const std::uint32_t fill = frame.pixel(3, platform::Frame::kHeight - 3);
        int x = 3;
        while (frame.pixel(x, platform::Frame::kHeight - 3) == fill) ++x;
        return x;
    };
    EXPECT_LT(bar_end(1100), bar_end(2000));
    EXPECT_NEAR(bar_end(2000), 3 + (platform::Frame::kWidth - 6) / 2, 1);
    EXPECT_EQ(bar_end(3000), platform::Frame::kWidth - 3);
    // The integer division gives 4275 retraces, a shade under 61 seconds, so the clock drops the
    // part of a second instead of rounding it up.
    EXPECT_EQ(retrace_clock(70086 * 61 / 1000), "1:00") << "just after a minute";
    EXPECT_EQ(retrace_clock(0), "0:00");
}

TEST(TimelineOverlay, ANoteIsWrittenInTheCorner) {
    platform::Frame frame;
    frame.pixels.fill(platform::Frame::pack(90, 90, 90));
    draw_note(frame, "STATE 2 SAVED");
    int white = 0;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 100; ++x)
            white += frame.pixel(x, y) == platform::Frame::pack(255, 255, 255);
    }
    // A lower bound on white pixels proves that text was drawn without fixing the shape of its
    // letters.
    EXPECT_GT(white, 60);
    EXPECT_EQ(frame.pixel(200, 100), platform::Frame::pack(90, 90, 90)) << "the rest untouched";
}

}  // namespace
}  // namespace host
