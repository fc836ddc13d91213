// The speaker through PIT channel 2 and port 61h, the sequence step, and its race with the
// keyboard interrupt that starts sequences.
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <utility>
#include <vector>

#include "data/sequences.h"
#include "devices/keyboard.h"
#include "devices/sound.h"
#include "video/hardware.h"

namespace {

using namespace vosk;

using PortAccess = std::pair<std::uint16_t, bool>;  // port, is_write
using Accesses = std::vector<PortAccess>;

constexpr PortAccess MODE_WRITE{0x43, true};
constexpr PortAccess DIVISOR_WRITE{0x42, true};
constexpr PortAccess GATE_READ{0x61, false};
constexpr PortAccess GATE_WRITE{0x61, true};

std::uint32_t divisor_for(int hz) {
    // The timer's input clock divided by the tone, rounded down: 50 Hz gives 23863. hz must not be
    // 0, so callers leave silent frames out.
    return 1193180 / hz;
}

class Speaker : public ::testing::Test {
  protected:
    Speaker() {
        prev_scan = 0;
        sound_seq = nullptr;
        hw::bind_machine(pc);
        // The real keyboard handler is installed so that a test can let a key arrive in the middle
        // of a sound step.
        hw::dos_set_vector(9, keyboard_interrupt);
    }

    // The speaker-side port accesses made by `action`; the keyboard handler's own are left out.
    template <typename Action>
    Accesses accesses_during(Action action) {
        Accesses seen;
        pc.set_port_observer([&](std::uint16_t port, bool is_write) {
            if (port != 0x60 && port != 0x20) seen.emplace_back(port, is_write);
        });
        action();
        // The observer holds a reference to seen, so it must be gone before this function returns.
        pc.set_port_observer(nullptr);
        return seen;
    }

    // This reads port 61h itself, so call it outside accesses_during or the read would be recorded
    // as well.
    std::uint8_t gate_bits() { return pc.in(0x61) & 0x0F; }

    platform::Pc pc;
};

TEST_F(Speaker, ToneProgramsChannel2WithTheLow16BitsOfTheDivisor) {
    // At 19 Hz the quotient 62798 still fits in 16 bits. At 18 Hz it is 66287, and the low 16 bits
    // leave 66287 - 65536 = 751.
    const std::pair<std::int16_t, std::uint32_t> cases[] = {
        {50, 23863}, {400, 2982},          {1000, 1193},
        {19, 62798}, {18, 66287 & 0xFFFF},  // below the supported range the quotient is cut to 16
                                            // bits
    };
    for (const auto& [hz, divisor] : cases) {
        // Closes the gate left open by the previous tone; otherwise the list would end at
        // GATE_READ, with no write.
        speaker_off();
        const Accesses seen = accesses_during([hz = hz] { speaker_tone(hz); });
        const Accesses expected = {MODE_WRITE, DIVISOR_WRITE, DIVISOR_WRITE, GATE_READ, GATE_WRITE};
        EXPECT_EQ(seen, expected) << hz;
        EXPECT_EQ(pc.speaker().divisor(), divisor) << hz;
        EXPECT_EQ(pc.speaker().mode(), 3) << hz;
        EXPECT_TRUE(pc.speaker().sounding()) << hz;
    }
}

TEST_F(Speaker, ToneOpensTheGateOnlyWhenNotBothBitsAreSet) {
    struct Case {
        std::uint8_t before;
        bool writes_gate;
        std::uint8_t after;
    };
    // Bits 0 and 1 open the gate and the other two must survive: 0x0C becomes 0x0F. With both
    // already set, as in 0x0F, the read is the last access.
    const Case cases[] = {
        {0x00, true, 0x03},  {0x01, true, 0x03}, {0x02, true, 0x03},
        {0x03, false, 0x03}, {0x0C, true, 0x0F}, {0x0F, false, 0x0F},
    };
    for (const Case& c : cases) {
        pc.out(0x61, c.before);
        const Accesses seen = accesses_during([] { speaker_tone(440); });
        EXPECT_EQ(seen.back() == GATE_WRITE, c.writes_gate) << int{c.before};
        EXPECT_EQ(gate_bits(), c.after) << int{c.before};
    }
}

TEST_F(Speaker, OffAlwaysWritesThePortWithBothBitsCleared) {
    const std::pair<std::uint8_t, std::uint8_t> cases[] = {
        {0x00, 0x00}, {0x03, 0x00}, {0x0F, 0x0C}, {0x0C, 0x0C}};
    for (const auto& [before, after] : cases) {
        pc.out(0x61, before);
        // Unlike a tone, switching off writes even when nothing changes, as the 0x00 and 0x0C rows
        // show.
        EXPECT_EQ(accesses_during(speaker_off), (Accesses{GATE_READ, GATE_WRITE})) << int{before};
        EXPECT_EQ(gate_bits(), after) << int{before};
        EXPECT_FALSE(pc.speaker().sounding());
    }
}

// What is heard frame by frame, as runs of (hertz, frames), 0 for silence.
struct Heard {
    const char* name;
    std::span<const std::int16_t> sequence;
    std::vector<std::pair<int, int>> runs;
};

TEST_F(Speaker, EachSequenceSoundsAsItsTonesThenEndsSilent) {
    const Heard cases[] = {
        {"seq_caught", seq_caught, {{50, 1}, {100, 1}, {150, 1}, {200, 1}}},
        {"seq_pickup", seq_pickup, {{500, 1}, {550, 1}, {600, 1}, {650, 1}, {700, 1}}},
        {"seq_level_clear",
         seq_level_clear,
         {{400, 2}, {200, 2}, {0, 14}, {400, 2}, {200, 2}, {0, 14}, {400, 2}, {200, 2}}},
        {"seq_all_items", seq_all_items, {{800, 9}, {900, 9}, {1000, 9}}},
        {"seq_marker", seq_marker, {{400, 1}, {100, 2}}},
    };
    // One step is one frame and uses up one entry. seq_marker has 400 Hz for one frame and 100 Hz
    // for two, so its steps play entries 0 to 2 and entry 3 is the end.
    for (const Heard& c : cases) {
        sound_seq = c.sequence.data();
        int frame = 0;
        for (const auto& [hz, frames] : c.runs) {
            for (int i = 0; i < frames; ++i, ++frame) {
                // Name and index are read before the step, while sound_seq still points at the
                // entry about to be played.
                EXPECT_EQ(sound_seq_name(), std::string(c.name));
                EXPECT_EQ(sound_seq_index(), frame) << c.name;
                sound_step();
                EXPECT_EQ(pc.speaker().sounding(), hz != 0) << c.name << " frame " << frame;
                if (hz != 0) {
                    // Checked on every sounding frame, so a hold entry must leave the divisor as
                    // the tone before it set it.
                    EXPECT_EQ(pc.speaker().divisor(), divisor_for(hz)) << c.name << " " << frame;
                }
            }
        }
        // The end entry, after a hold on a sounding tone or after silence alike.
        ASSERT_NE(sound_seq, nullptr) << c.name << " ended early";
        EXPECT_EQ(sound_seq_index(), frame) << c.name;
        EXPECT_EQ(static_cast<std::size_t>(frame) + 1, c.sequence.size()) << c.name;
        sound_step();
        EXPECT_EQ(sound_seq, nullptr) << c.name;
        EXPECT_FALSE(pc.speaker().sounding()) << c.name;
        EXPECT_EQ(sound_seq_name(), nullptr);
        EXPECT_EQ(sound_seq_index(), -1);
    }
}

TEST_F(Speaker, EntryKindsTouchOnlyTheirPorts) {
    struct Case {
        const char* what;
        const std::int16_t* entry;
        Accesses expected;
    };
    speaker_tone(100);  // gate open, so a tone entry leaves port 61h alone
    // The order matters: the silence and end rows close the gate, so the frequency row has to run
    // before them while it is still open.
    const Case cases[] = {
        {"hold", &seq_marker[2], {}},
        {"frequency with the gate open",
         &seq_marker[1],
         {MODE_WRITE, DIVISOR_WRITE, DIVISOR_WRITE, GATE_READ}},
        {"silence", &seq_level_clear[4], {GATE_READ, GATE_WRITE}},
        {"end", &seq_marker[3], {GATE_READ, GATE_WRITE}},
        {"nothing playing", nullptr, {}},
    };
    for (const Case& c : cases) {
        sound_seq = c.entry;
        EXPECT_EQ(accesses_during(sound_step), c.expected) << c.what;
    }
}

// A number key's release (0x82, key 1: seq_caught) injected at every port access of one step.
// Whatever the step was doing, the key's sequence must survive it whole and start at entry 0.
TEST_F(Speaker, KeyStartingASequenceDuringAStepIsHeardFromItsFirstEntry) {
    struct Case {
        const char* what;
        const std::int16_t* entry;
        Accesses ports;
    };
    // ports is both the expected trace and the list of moments to interrupt: five for the
    // frequency entry and two for each of the others, nine runs in all.
    const Case cases[] = {
        {"frequency",
         &seq_marker[0],
         {MODE_WRITE, DIVISOR_WRITE, DIVISOR_WRITE, GATE_READ, GATE_WRITE}},
        {"silence", &seq_level_clear[4], {GATE_READ, GATE_WRITE}},
        {"end", &seq_marker[3], {GATE_READ, GATE_WRITE}},
    };
    for (const Case& c : cases) {
        for (std::size_t at = 0; at < c.ports.size(); ++at) {
            // Starts each run with the gate closed, so that the frequency entry makes its fifth
            // access, the gate write.
            speaker_off();
            sound_seq = c.entry;
            std::size_t access = 0;
            Accesses seen;
            pc.set_port_observer([&](std::uint16_t port, bool is_write) {
                // The handler's own accesses happen inside the step once the key is in; counting
                // them would put them into seen and shift the positions.
                if (port == 0x60 || port == 0x20) return;
                seen.emplace_back(port, is_write);
                // The count goes up after the comparison, so at = 0 means the first access, and
                // the key is sent just once.
                if (access++ == at) pc.keyboard().enqueue(0x82);
            });
            sound_step();
            pc.set_port_observer(nullptr);
            const std::string where = std::string(c.what) + " entry, access " + std::to_string(at);
            ASSERT_EQ(seen, c.ports) << where;
            EXPECT_EQ(pc.keyboard().queued(), 0u) << where << ": key not taken by the step's end";
            // If the step stored its own next entry, or null at the end of a sequence, after the
            // key had arrived, the new sequence would be skipped into or lost.
            EXPECT_EQ(sound_seq, seq_caught.data()) << where;
            sound_step();
            EXPECT_TRUE(pc.speaker().sounding()) << where;
            EXPECT_EQ(pc.speaker().divisor(), divisor_for(50)) << where;
            // The second step plays entry 0, 50 Hz, and only then moves on to entry 1.
            EXPECT_EQ(sound_seq, &seq_caught[1]) << where;
        }
    }
}

}  // namespace
