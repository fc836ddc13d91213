/*
 * Checks key scripts from key names through parsed events to the bytes queued on the keyboard.
 * Most tests hand inline text to the parser and compare the events, each a retrace number with its
 * scan bytes, or expect a UsageError for a bad line. The player test then feeds parsed events to a
 * keyboard controller retrace by retrace. The recording test runs the other way round, writing
 * lines from live events and parsing them back to the same bytes.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "host/base/errors.h"
#include "host/input/key_script.h"

namespace host {
namespace {

KeyScript parse_script(const std::string& text) {
    std::istringstream in(text);
    // The name only labels errors here; the malformed-line test expects it at the start of each
    // message.
    return parse_key_script(in, "demo.keys");
}

std::vector<KeyEvent> parse(const std::string& text) {
    return parse_script(text).events();
}

TEST(KeyNames, NamedKeysGiveTheirSetOneMakeAndBreak) {
    struct Case {
        const char* name;
        ScanBytes make, brk;
    };
    // A break is the make with 0x80 added to its last byte, the 0xE0 prefix left as it is: Up goes
    // from E0 48 to E0 C8. That prefix is all that tells Up from KP8.
    const Case cases[] = {
        {"Esc", {0x01}, {0x81}},
        {"1", {0x02}, {0x82}},
        {"5", {0x06}, {0x86}},
        {"W", {0x11}, {0x91}},
        {"A", {0x1E}, {0x9E}},
        {"S", {0x1F}, {0x9F}},
        {"D", {0x20}, {0xA0}},
        {"N", {0x31}, {0xB1}},
        {"B", {0x30}, {0xB0}},
        {"Z", {0x2C}, {0xAC}},
        {"Q", {0x10}, {0x90}},
        {"Space", {0x39}, {0xB9}},
        {"LShift", {0x2A}, {0xAA}},
        {"RShift", {0x36}, {0xB6}},
        {"LCtrl", {0x1D}, {0x9D}},
        {"Enter", {0x1C}, {0x9C}},
        {"Up", {0xE0, 0x48}, {0xE0, 0xC8}},
        {"Down", {0xE0, 0x50}, {0xE0, 0xD0}},
        {"Left", {0xE0, 0x4B}, {0xE0, 0xCB}},
        {"Right", {0xE0, 0x4D}, {0xE0, 0xCD}},
        {"KP8", {0x48}, {0xC8}},
        {"KP2", {0x50}, {0xD0}},
        {"KP4", {0x4B}, {0xCB}},
        {"KP6", {0x4D}, {0xCD}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(make_bytes_for_key(c.name), c.make);
        EXPECT_EQ(break_bytes_for(c.make), c.brk);
    }
    for (char letter = 'B'; letter <= 'Z'; ++letter) {
        EXPECT_TRUE(make_bytes_for_key(std::string(1, letter))) << letter;
    }
    EXPECT_FALSE(make_bytes_for_key("esc"));
    EXPECT_FALSE(make_bytes_for_key("F1"));
}

TEST(KeyScript, ParsesEventsWithCommentsAndBlankLinesInRetraceThenFileOrder) {
    const auto events = parse(
        "# a demo\n"
        "\n"
        "  120 down W   # walk up\n"
        "100\tdown Up\n"
        "120 up W\r\n"
        "100 down 0xE1\n"
        "100 up 0x1d\n");
    // The events of retrace 100 move ahead of those of 120, and each group keeps its file order. A
    // raw byte follows the same down and up rule as a name: 0x1d up gives 0x9D.
    const std::vector<KeyEvent> expected = {
        {100, {0xE0, 0x48}}, {100, {0xE1}}, {100, {0x9D}}, {120, {0x11}}, {120, {0x91}}};
    EXPECT_EQ(events, expected);
}

TEST(KeyScript, MalformedLinesAreRejectedNamingFileAndLine) {
    // Retraces start at 1 and a number too large to hold is refused, not wrapped. A raw byte takes
    // exactly two hex digits, so both 0x1 and 0x123 count as unknown keys.
    const struct {
        const char* line;
        const char* reason;
    } cases[] = {
        {"100 down", "expected 'RETRACE down|up KEY'"},
        {"100 down W extra", "expected 'RETRACE down|up KEY'"},
        {"0 down W", "bad retrace number '0'"},
        {"-5 down W", "bad retrace number '-5'"},
        {"12x down W", "bad retrace number '12x'"},
        {"99999999999999999999999 down W", "bad retrace number"},
        {"100 press W", "expected 'down' or 'up', got 'press'"},
        {"100 DOWN W", "expected 'down' or 'up'"},
        {"100 down F1", "unknown key 'F1'"},
        {"100 down w", "unknown key 'w'"},
        {"100 down 0x1", "unknown key '0x1'"},
        {"100 down 0x123", "unknown key '0x123'"},
        {"100 down 0xZZ", "unknown key '0xZZ'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        try {
            parse(std::string("# header\n10 down W\n") + c.line + "\n20 up W\n");
            ADD_FAILURE() << "accepted";
        } catch (const UsageError& error) {
            const std::string message = error.what();
            EXPECT_TRUE(message.starts_with("demo.keys:3: ")) << message;
            EXPECT_NE(message.find(c.reason), std::string::npos) << message;
            EXPECT_EQ(message.find('\n'), std::string::npos) << message;
        }
    }
}

// An editor may start the file with a UTF-8 byte-order mark; anywhere else the bytes are text.
TEST(KeyScript, AByteOrderMarkStartingTheFileIsSkipped) {
    const std::string bom = "\xEF\xBB\xBF";
    EXPECT_EQ(parse(bom + "100 down W\n120 up W\n"), parse("100 down W\n120 up W\n"));
    EXPECT_EQ(parse(bom + "# a demo\n100 down W\n"), parse("100 down W\n"));
    // Only one mark is skipped, and only at the very start; a second one, or one on a later line,
    // makes that line malformed.
    for (const std::string& text :
         {"100 down W\n" + bom + "120 up W\n", bom + bom + "100 down W\n"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(parse(text), UsageError);
    }
}

TEST(KeyScript, PlayerQueuesEachRetracesEventsAtThatRetrace) {
    KeyScriptPlayer player(parse_script("2 down Up\n2 up Up\n4 down Esc\n"));
    platform::KeyboardController keyboard;
    player.queue_due(1, keyboard);
    EXPECT_EQ(keyboard.queued(), 0u);
    player.queue_due(2, keyboard);
    // queued() counts bytes, not events: Up is two bytes down and two up, making 4, and Esc later
    // adds one. Nothing drains the keyboard, so the counts add up.
    EXPECT_EQ(keyboard.queued(), 4u);
    player.queue_due(3, keyboard);
    EXPECT_EQ(keyboard.queued(), 4u);
    player.queue_due(4, keyboard);
    EXPECT_EQ(keyboard.queued(), 5u);
}

TEST(KeyScript, RecordedSessionReplaysTheSameBytes) {
    const std::vector<KeyEvent> live = {
        {7, {0x11}},                                // W down
        {9, {0xE0, 0xAA, 0xE0, 0x48}},              // Up with a fake shift release in front
        {9, {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}},  // Pause
        {12, {0x91}},                               // W up
        {12, {0xE0, 0xC8}},                         // Up up
    };
    // The direction is passed apart from the bytes because they can mislead: Pause ends in 0xC5,
    // with the high bit set, yet it is a key going down.
    const bool down[] = {true, true, true, false, false};
    std::string script;
    for (std::size_t i = 0; i < live.size(); ++i)
        script += recorded_key_lines(live[i].retrace, live[i].bytes, down[i]);
    EXPECT_NE(script.find("7 down W\n"), std::string::npos) << script;
    EXPECT_NE(script.find("12 up Up\n"), std::string::npos) << script;

    // Only the joined bytes are compared, so an event of several bytes may come back as several
    // lines as long as the byte order holds.
    ScanBytes expected_stream, replayed_stream;
    for (const KeyEvent& e : live)
        expected_stream.insert(expected_stream.end(), e.bytes.begin(), e.bytes.end());
    std::istringstream in(script);
    for (const KeyEvent& e : parse_key_script(in, "recorded").events()) {
        replayed_stream.insert(replayed_stream.end(), e.bytes.begin(), e.bytes.end());
    }
    EXPECT_EQ(replayed_stream, expected_stream);
}

}  // namespace
}  // namespace host
