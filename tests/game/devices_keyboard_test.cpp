// The keyboard handler, fed through the machine's keyboard controller one byte per IRQ 1.
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <initializer_list>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "data/sequences.h"
#include "devices/keyboard.h"
#include "devices/sound.h"
#include "video/hardware.h"

namespace {

using namespace vosk;

// The flags by name, for readable expectations, from the devices' state list.
std::vector<std::pair<std::string, std::uint8_t*>> all_flags() {
    std::vector<std::pair<std::string, std::uint8_t*>> flags;
    // Names and flags are paired by position, so the two lists must keep the same order. The
    // pointers lead to the live variables: writing through one changes what the handler sees.
    for (std::size_t i = 0; i < INPUT_FLAG_COUNT; ++i) {
        flags.emplace_back(input_flag_names[i], input_flags[i]);
    }
    return flags;
}

// The load-time values the keyboard handler starts from: running 1, every other flag 0.
std::uint8_t load_value(const std::string& flag) {
    return flag == "running" ? 1 : 0;
}

TEST(KeyboardFlagsList, NamesTheThirteenInputFlags) {
    const std::vector<std::string> expected = {
        "running",      "pan_up",    "pan_down",  "pan_left",   "pan_right",
        "move_up",      "move_down", "move_left", "move_right", "speed_key",
        "action_latch", "any_key",   "ghost_mode"};
    // Comparing whole vectors checks the count and the order too. The line after it checks one
    // pairing by address, since matching names alone would not show that a place leads to the
    // right variable.
    EXPECT_EQ(std::vector<std::string>(input_flag_names.begin(), input_flag_names.end()), expected);
    EXPECT_EQ(input_flags[flag_place(InputFlag::ghost_mode)], &ghost_mode);
}

class KeyboardHandler : public ::testing::Test {
  protected:
    KeyboardHandler() {
        // These variables are globals and outlive a test, so each fixture puts them back before it
        // connects the handler. pc is declared further down but, as a member, is already
        // constructed when this body runs.
        for (const auto& [name, flag] : all_flags()) *flag = load_value(name);
        prev_scan = 0;
        sound_seq = nullptr;
        hw::bind_machine(pc);
        hw::dos_set_vector(9, keyboard_interrupt);
    }

    // One platform call per byte: the controller raises IRQ 1 and the handler takes the byte.
    // The handler must acknowledge each one, or the controller would hold the next byte back.
    void press(std::initializer_list<std::uint8_t> bytes) {
        for (std::uint8_t byte : bytes) {
            pc.keyboard().enqueue(byte);
            hw::idle();
            // A failed ASSERT returns from press only; the test that called it carries on.
            ASSERT_EQ(pc.keyboard().queued(), 0u) << "byte 0x" << std::hex << int{byte};
            ASSERT_FALSE(pc.keyboard().in_service())
                << "no end of interrupt after 0x" << std::hex << int{byte};
        }
    }

    platform::Pc pc;
};

// Needs a fresh process, as ctest gives every test.
TEST(KeyboardFlagsAtLoad, RunningIsOneAndEverythingElseZero) {
    // A plain TEST, because the fixture's constructor would write these very values first and the
    // check would prove nothing about loading.
    for (const auto& [name, flag] : all_flags()) EXPECT_EQ(*flag, load_value(name)) << name;
    EXPECT_EQ(prev_scan, 0);
    EXPECT_EQ(sound_seq, nullptr);
}

TEST_F(KeyboardHandler, ReadsPort60OnceAndAcknowledgesWithNonSpecificEoi) {
    std::vector<std::pair<std::uint16_t, bool>> accesses;
    pc.set_port_observer(
        [&](std::uint16_t port, bool is_write) { accesses.emplace_back(port, is_write); });
    pc.keyboard().enqueue(0x11);
    pc.idle();
    // The observer refers to a local vector, while pc belongs to the fixture and outlives it, so
    // it is taken off before the test returns.
    pc.set_port_observer(nullptr);
    const std::vector<std::pair<std::uint16_t, bool>> expected = {{0x60, false}, {0x20, true}};
    EXPECT_EQ(accesses, expected);
    EXPECT_FALSE(pc.keyboard().in_service());
}

struct FlagCase {
    const char* what;
    std::vector<std::uint8_t> bytes;
    // Flags that differ from their load-time values afterwards.
    std::vector<std::pair<std::string, std::uint8_t>> changed;
};

// A break code is the make code with bit 7 set: 0x11 becomes 0x91 when W is released. any_key ends
// at 1 only if the last byte was a make; a break or a prefix leaves it 0, which is why rows ending
// in one do not list it.
const FlagCase flag_cases[] = {
    {"W make", {0x11}, {{"move_up", 1}, {"any_key", 1}}},
    {"W make and break", {0x11, 0x91}, {}},
    {"A make", {0x1E}, {{"move_left", 1}, {"any_key", 1}}},
    {"S make", {0x1F}, {{"move_down", 1}, {"any_key", 1}}},
    {"D make", {0x20}, {{"move_right", 1}, {"any_key", 1}}},
    {"Left Shift make", {0x2A}, {{"speed_key", 1}, {"any_key", 1}}},
    {"Right Shift does nothing", {0x36}, {{"any_key", 1}}},
    {"arrow Up", {0xE0, 0x48}, {{"pan_up", 1}, {"any_key", 1}}},
    {"arrow Down", {0xE0, 0x50}, {{"pan_down", 1}, {"any_key", 1}}},
    {"arrow Left", {0xE0, 0x4B}, {{"pan_left", 1}, {"any_key", 1}}},
    {"arrow Right", {0xE0, 0x4D}, {{"pan_right", 1}, {"any_key", 1}}},
    {"arrow Up make and break", {0xE0, 0x48, 0xE0, 0xC8}, {}},
    {"keypad arrows without prefix do not pan", {0x48, 0x50, 0x4B, 0x4D}, {{"any_key", 1}}},
    {"Num Lock arrow: the fake shift leaves speed_key alone",
     {0xE0, 0x2A, 0xE0, 0x48},
     {{"pan_up", 1}, {"any_key", 1}}},
    {"Num Lock arrow with Left Shift held: the fake shift's break keeps speed_key",
     {0x2A, 0xE0, 0x2A, 0xE0, 0x48, 0xE0, 0xC8, 0xE0, 0xAA},
     {{"speed_key", 1}}},
    {"a prefix after a make clears any_key only", {0x11, 0xE0}, {{"move_up", 1}}},
    {"Right Ctrl, keypad Enter and slash change nothing",
     {0xE0, 0x1D, 0xE0, 0x1C, 0xE0, 0x35},
     {{"any_key", 1}}},
    {"Pause changes nothing but any_key", {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}, {}},
    {"Pause while W is held", {0x11, 0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}, {{"move_up", 1}}},
    {"any_key follows the last byte", {0x1E, 0x20, 0x9E}, {{"move_right", 1}}},
    {"Esc make does not end the game", {0x01}, {{"any_key", 1}}},
    {"Esc release ends the game", {0x01, 0x81}, {{"running", 0}}},
    {"Esc typematic then release", {0x01, 0x01, 0x01, 0x81}, {{"running", 0}}},
    {"N press does nothing yet", {0x31, 0x31}, {{"any_key", 1}}},
    {"N release toggles ghost_mode", {0x31, 0xB1}, {{"ghost_mode", 1}}},
    {"N twice toggles back", {0x31, 0xB1, 0x31, 0xB1}, {}},
    {"N typematic toggles once", {0x31, 0x31, 0x31, 0xB1}, {{"ghost_mode", 1}}},
    {"Space held with repeats does not latch", {0x39, 0x39, 0x39}, {{"any_key", 1}}},
    {"Space release latches", {0x39, 0x39, 0xB9}, {{"action_latch", 1}}},
    {"Space after the prefix is not Space", {0xE0, 0x39, 0xE0, 0xB9}, {}},
};

// GoogleTest finds this overload by the argument's namespace and shows a failing row by its
// description.
void PrintTo(const FlagCase& c, std::ostream* os) {
    *os << c.what;
}

// Each row becomes a test of its own with a new fixture, so no flag or prefix carries over from
// one row to the next.
class KeyboardFlags : public KeyboardHandler, public ::testing::WithParamInterface<FlagCase> {};

TEST_P(KeyboardFlags, BytesSetExactlyTheseFlags) {
    const FlagCase& c = GetParam();
    // press takes an initializer_list, which cannot be made from a vector, so the bytes go in one
    // by one. The handler's memory of a prefix has to last between these calls.
    for (std::uint8_t byte : c.bytes) press({byte});
    for (const auto& [name, flag] : all_flags()) {
        // Start from the load value and let the row override it. A row with an empty list, such as
        // W pressed and released, thus demands that every flag is back where it began.
        std::uint8_t expected = load_value(name);
        for (const auto& [changed_name, value] : c.changed) {
            if (changed_name == name) expected = value;
        }
        EXPECT_EQ(*flag, expected) << name;
    }
    // No row contains a number key, so none may start a sequence.
    EXPECT_EQ(sound_seq, nullptr);
}

std::string case_name(const ::testing::TestParamInfo<FlagCase>& info) {
    std::string name;
    for (const char* c = info.param.what; *c != '\0'; ++c) {
        // Test names cannot hold spaces or punctuation: "arrow Up" becomes "arrow_Up".
        // Descriptions must still differ after this, because names within a suite have to be
        // unique. The cast is needed because isalnum is undefined for negative values other than
        // EOF.
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Table, KeyboardFlags, ::testing::ValuesIn(flag_cases), case_name);

struct SoundKeyCase {
    std::vector<std::uint8_t> bytes;
    // Compared by address; null means that no sequence may start.
    const std::int16_t* expected;
};

TEST_F(KeyboardHandler, NumberKeysStartTheirSequenceOnRelease) {
    const SoundKeyCase cases[] = {
        {{0x02, 0x02}, nullptr},
        {{0x02, 0x82}, seq_caught.data()},
        {{0x03, 0x83}, seq_pickup.data()},
        {{0x04, 0x84}, seq_level_clear.data()},
        {{0x05, 0x85}, seq_all_items.data()},
        {{0x06, 0x86}, seq_marker.data()},
        // Releasing 3 then 1: the later key wins and plays from its start.
        {{0x04, 0x84, 0x02, 0x82}, seq_caught.data()},
        // The prefix makes these other keys.
        {{0xE0, 0x02, 0xE0, 0x82}, nullptr},
    };
    for (const SoundKeyCase& c : cases) {
        // Cleared for each case so that a sequence started by the one before cannot pass for this
        // one's. The fixture is shared, so prev_scan does carry over.
        sound_seq = nullptr;
        for (std::uint8_t byte : c.bytes) press({byte});
        // No sound step runs in this test, so the pointer must still be at the first entry. The
        // message takes the second byte, so a case needs at least two.
        EXPECT_EQ(sound_seq, c.expected) << "after 0x" << std::hex << int{c.bytes[1]};
    }
}

TEST_F(KeyboardHandler, PrevScanKeepsPrefixesWholeAndClearsBit7OfKeys) {
    const std::pair<std::uint8_t, std::uint8_t> cases[] = {
        {0xE0, 0xE0}, {0xC8, 0x48}, {0xE1, 0xE1}, {0x9D, 0x1D}, {0x11, 0x11}};
    // 0xC8 loses bit 7 and is kept as 0x48, but 0xE0 stays 0xE0, or the next byte could not be
    // told to follow a prefix. The order of the cases counts: 0xC8 arrives after 0xE0, and 0x9D
    // after 0xE1.
    for (const auto& [byte, expected] : cases) {
        press({byte});
        EXPECT_EQ(prev_scan, expected) << std::hex << int{byte};
    }
}

}  // namespace
