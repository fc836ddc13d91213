// The machine around the VGA: the display timeline and its retrace polling, the timer and
// speaker, the keyboard interrupt path, the vectors and the clocks.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/display_timeline.h"
#include "platform/pc.h"

namespace {

using platform::Pc;
namespace timeline = platform::timeline;

TEST(DisplayTimeline, RefreshesAtSeventyHertzWithRetraceOnLines412And413) {
    EXPECT_NEAR(static_cast<double>(timeline::kDotClockHz) / timeline::kDotsPerFrame, 70.086,
                0.001);
    // A line is 800 dots, so retrace covers dots 329600 up to but not including 331200; both edges
    // are probed from either side.
    EXPECT_FALSE(timeline::in_vertical_retrace(412 * 800 - 1));
    EXPECT_TRUE(timeline::in_vertical_retrace(412 * 800));
    EXPECT_TRUE(timeline::in_vertical_retrace(414 * 800 - 1));
    EXPECT_FALSE(timeline::in_vertical_retrace(414 * 800));
    EXPECT_EQ(timeline::retraces_begun_by(412 * 800 - 1), 0u);
    EXPECT_EQ(timeline::retraces_begun_by(412 * 800), 1u);
    // Retraces are numbered from 1, so the second starts one frame after the first.
    EXPECT_EQ(timeline::retrace_start(2), 412u * 800 + timeline::kDotsPerFrame);
}

// Two busy-wait loops back to back, as every frame of a DOS game ends: each returns at the edge
// it waits for, and a frame lasts exactly one refresh.
TEST(RetracePolling, WaitLoopsReturnAtTheEdgesAndFireOneRetraceEach) {
    Pc pc;
    std::vector<std::uint64_t> fired;
    pc.set_retrace_listener([&](std::uint64_t n, const platform::Frame&) { fired.push_back(n); });
    // Bit 3 of port 0x3DA is the vertical retrace flag. The loop body is empty, so it ends only
    // because reading the port moves the machine's clock on.
    auto wait_for = [&](bool retrace) {
        while (((pc.in(0x3DA) & 8) != 0) != retrace) {
        }
    };
    for (int frame = 0; frame < 3; ++frame) {
        // Waits out a retrace still in progress; without it the next wait would return at once,
        // inside the same retrace, and the three rounds would not span three frames.
        wait_for(false);
        wait_for(true);
        EXPECT_TRUE(timeline::in_vertical_retrace(pc.now_dots()));
        // Exact equality: the read that first sees the flag leaves the clock on the first dot of
        // the retrace, not a few dots into it.
        EXPECT_EQ(pc.now_dots() % timeline::kDotsPerFrame, timeline::kRetraceStart);
    }
    EXPECT_EQ(fired, (std::vector<std::uint64_t>{1, 2, 3}));
}

// The writes are port and value pairs, applied in order. The divisor counts only when sounding is
// true, so silent cases put 0 there.
struct SpeakerCase {
    const char* name;
    std::vector<std::pair<std::uint16_t, std::uint8_t>> writes;
    bool sounding;
    std::uint32_t divisor;
};

class SpeakerGate : public testing::TestWithParam<SpeakerCase> {};

// Control byte 0xB6 to port 0x43 selects PIT channel 2, low byte then high byte, mode 3; the count
// follows through port 0x42. Bit 0 of port 0x61 is the gate and bit 1 the data enable.
TEST_P(SpeakerGate, SoundsOnlyWithGateAndDataEnableAndAFullCount) {
    Pc pc;
    for (auto [port, value] : GetParam().writes) pc.out(port, value);
    EXPECT_EQ(pc.speaker().sounding(), GetParam().sounding);
    if (GetParam().sounding) {
        EXPECT_EQ(pc.speaker().divisor(), GetParam().divisor);
    }
}

// 1193180 / 400 = 2982 = 0x0BA6.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpeakerGate,
    testing::Values(
        SpeakerCase{"tone", {{0x43, 0xB6}, {0x42, 0xA6}, {0x42, 0x0B}, {0x61, 0x03}}, true, 2982},
        SpeakerCase{
            "gate_only", {{0x43, 0xB6}, {0x42, 0xA6}, {0x42, 0x0B}, {0x61, 0x01}}, false, 0},
        SpeakerCase{
            "data_only", {{0x43, 0xB6}, {0x42, 0xA6}, {0x42, 0x0B}, {0x61, 0x02}}, false, 0},
        SpeakerCase{"low_byte_only", {{0x61, 0x03}, {0x43, 0xB6}, {0x42, 0xA6}}, false, 0},
        SpeakerCase{
            "zero_counts_65536", {{0x43, 0xB6}, {0x42, 0}, {0x42, 0}, {0x61, 3}}, true, 65536},
        SpeakerCase{"other_channel_ignored",
                    {{0x43, 0xB6}, {0x42, 0xA6}, {0x42, 0x0B}, {0x43, 0x36}, {0x61, 3}},
                    true,
                    2982},
        SpeakerCase{
            "off_again", {{0x43, 0xB6}, {0x42, 1}, {0x42, 1}, {0x61, 3}, {0x61, 0}}, false, 0}),
    [](const auto& info) { return info.param.name; });

TEST(SpeakerTimeline, RecordsEachAudibleChangeWithItsDisplayTime) {
    Pc pc;
    pc.out(0x43, 0xB6);
    pc.out(0x42, 0xA6);
    pc.out(0x42, 0x0B);
    // Read, then write back, so the other bits of port 0x61 keep their values.
    pc.out(0x61, pc.in(0x61) | 3);
    // Taken right after the write, because the change is stamped with the clock as that write
    // leaves it.
    const std::uint64_t on_at = pc.now_dots();
    pc.run_to_next_retrace();
    // The low byte alone must record nothing: a change logged before the high byte arrives would
    // make four entries instead of three.
    pc.out(0x42, 0xD3);  // 1193180 / 800 = 1491 = 0x05D3
    pc.out(0x42, 0x05);
    pc.out(0x61, pc.in(0x61) & ~3);
    const auto changes = pc.speaker().take_changes();
    // A new count in mode 3 takes over without stopping the counter: on, new tone, off.
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_TRUE(changes[0].sounding);
    EXPECT_EQ(changes[0].divisor, 2982u);
    EXPECT_EQ(changes[0].time_dots, on_at);
    EXPECT_TRUE(changes[1].sounding);
    EXPECT_EQ(changes[1].divisor, 1491u);
    EXPECT_FALSE(changes[2].sounding);
    EXPECT_GT(changes[2].time_dots, timeline::retrace_start(1));
    // Taking the changes also empties the list, so each is handed out once.
    EXPECT_TRUE(pc.speaker().take_changes().empty());
}

// A stand-in for a game's handler: records what it read, acknowledges like a good ISR.
std::vector<std::uint8_t> handled;
// Shared by the keyboard tests, like the handled list, so each test that installs the handler sets
// both first.
bool acknowledge = true;
// Runs as the interrupt 9 handler, entered with interrupts disabled. Writing 0x20 to port 0x20 is
// the end of interrupt; when it is left out, the next key byte stays queued.
void recording_handler(Pc& pc) {
    handled.push_back(pc.in(0x60));
    EXPECT_FALSE(pc.interrupts_enabled());
    if (acknowledge) pc.out(0x20, 0x20);
}

TEST(KeyboardInterrupt, OneBytePerInterruptAndOnlyAfterEndOfInterrupt) {
    Pc pc;
    handled.clear();
    acknowledge = false;
    pc.dos_set_vector(9, &recording_handler);
    pc.keyboard().enqueue({0x1E, 0x9E});
    // The value read is of no interest: port accesses give the machine a chance to deliver a
    // pending interrupt. The second read shows that the unacknowledged one still blocks.
    pc.in(0x61);
    pc.in(0x61);
    EXPECT_EQ(handled, (std::vector<std::uint8_t>{0x1E}));  // no EOI: the second byte waits
    pc.out(0x20, 0x20);
    pc.in(0x61);
    EXPECT_EQ(handled, (std::vector<std::uint8_t>{0x1E, 0x9E}));
}

TEST(KeyboardInterrupt, WaitsWhileInterruptsAreDisabledAndRestoresTheBiosVector) {
    Pc pc;
    handled.clear();
    acknowledge = true;
    // Saved before the vector is replaced, so that it can be put back below.
    const platform::InterruptHandler bios = pc.dos_get_vector(9);
    pc.dos_set_vector(9, &recording_handler);
    pc.cli();
    pc.keyboard().enqueue(0x01);
    pc.in(0x61);
    // Idling must not deliver the byte either while interrupts are disabled.
    pc.idle();
    EXPECT_TRUE(handled.empty());
    // Enabling interrupts delivers the waiting byte by itself, with no port access in between.
    pc.sti();
    EXPECT_EQ(handled, (std::vector<std::uint8_t>{0x01}));
    pc.dos_set_vector(9, bios);
    pc.keyboard().enqueue(0x81);
    pc.in(0x61);
    EXPECT_EQ(handled.size(), 1u);  // the BIOS handler took it
    // An empty queue with nothing in service means the BIOS handler both read the byte and
    // acknowledged it.
    EXPECT_EQ(pc.keyboard().queued(), 0u);
    EXPECT_FALSE(pc.keyboard().in_service());
}

TEST(KeyboardInterrupt, IdleSleepsToTheNextRetraceWhenNothingIsPending) {
    Pc pc;
    pc.idle();
    // One call jumps from dot 0 straight to the first retrace, at dot 329600, and counts it.
    EXPECT_EQ(pc.now_dots(), timeline::retrace_start(1));
    EXPECT_EQ(pc.retraces(), 1u);
}

TEST(Clock, MillisecondsMoveInBiosTickSteps) {
    Pc pc;
    EXPECT_EQ(pc.clock_ms(), 0u);
    // 18.2065 ticks a second: after 70 retraces (one second) the clock shows 18 ticks.
    for (int i = 0; i < 70; ++i) pc.run_to_next_retrace();
    // The 70th retrace starts at dot 329600 + 69 * 359200 = 25114400, about 0.9976 s, which is
    // 18.16 ticks and so 18 whole ones.
    EXPECT_EQ(pc.bios_ticks(), 18u);
    // This gives 988 ms, not the 997 really elapsed, since the clock moves only in whole ticks.
    EXPECT_EQ(pc.clock_ms(), 18u * 65536 * 1000 / 1193182);
    pc.set_calendar_base(1000);
    EXPECT_EQ(pc.calendar_seconds(), 1000);
}

TEST(Services, NoMouseDriverAndOutputGoesToTheSink) {
    Pc pc;
    std::string out;
    // The text arrives as a view, so it is appended to a string that owns its characters.
    pc.set_output_sink([&](std::string_view text) { out += text; });
    pc.print("Hello");
    EXPECT_EQ(pc.mouse_reset(), 0u);
    EXPECT_EQ(out, "Hello");
}

// A machine that has been through a mode set, DAC writes, a tone and a key: something in every
// device's state differs from power-on.
std::unique_ptr<Pc> busy_machine() {
    auto pc = std::make_unique<Pc>();
    pc->bios_set_video_mode(0x13);
    pc->out(0x3C8, 7);
    for (const std::uint8_t part : {63, 20, 1, 5}) pc->out(0x3C9, part);
    pc->out(0x43, 0xB6);
    pc->out(0x42, 0x34);
    pc->out(0x42, 0x12);
    pc->out(0x61, 0x03);
    pc->keyboard().enqueue({0x1E, 0x9E});
    pc->run_to_next_retrace();
    return pc;
}

// What a machine leaves is a state it takes back as it was, and each device refuses a value its
// hardware could never hold, naming the field.
TEST(SavedMachineState, IsTakenBackAsItWasAndRefusedOutsideTheDevicesLists) {
    const std::unique_ptr<Pc> pc = busy_machine();
    const platform::PcState saved = pc->save_state();
    EXPECT_EQ(Pc::check_state(saved), std::nullopt);
    Pc other;
    other.restore_state(saved);
    EXPECT_EQ(other.save_state(), saved);
    EXPECT_EQ(other.vga().dac_entry(7), (std::array<std::uint8_t, 3>{63, 20, 1}));

    const std::vector<std::pair<std::string, std::function<void(platform::PcState&)>>> cases = {
        {"dac[21] is 64, outside 0..63", [](platform::PcState& s) { s.vga.dac[21] = 64; }},
        {"dac_pending[1] is 255, outside 0..63",
         [](platform::PcState& s) { s.vga.dac_pending[1] = 255; }},
        {"mode is 4, outside 3 or 13h", [](platform::PcState& s) { s.vga.mode = 4; }},
        {"crtc_index is 32, outside 0..31", [](platform::PcState& s) { s.vga.crtc_index = 32; }},
        {"divisor is 0, outside 1..65536", [](platform::PcState& s) { s.speaker.divisor = 0; }},
        {"access is 0, outside 1..3", [](platform::PcState& s) { s.speaker.access = 0; }},
        {"queue holds 65537 bytes, outside 0..65536",
         [](platform::PcState& s) { s.keyboard.queue.resize(65537); }},
        {"the time is not that of retrace 2", [](platform::PcState& s) { s.retraces = 2; }},
        {"video memory is not 256 KiB", [](platform::PcState& s) { s.vga.memory.pop_back(); }},
    };
    for (const auto& [reason, spoil] : cases) {
        platform::PcState bad = saved;
        spoil(bad);
        EXPECT_EQ(Pc::check_state(bad), reason);
    }
}

}  // namespace
