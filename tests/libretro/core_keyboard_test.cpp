// The core's keys: the frontend's retro_key codes onto the shared key table, and the three ways
// a key is held (callback events, the polled keyboard, the pads) as one PC keyboard.
#include "host/libretro/core_keyboard.h"

#include <gtest/gtest.h>
#include <libretro.h>

#include <set>

#include "host/libretro/retro_keys.h"

namespace host::libretro {
namespace {

constexpr KeyUsage kW = 0x1A, kA = 0x04, kShift = 0xE1, kUp = 0x52;

TEST(RetroKeys, EveryKeyOfThePcKeyboardHasOneRetroKey) {
    std::set<KeyUsage> mapped;
    std::set<unsigned> codes;
    for (const RetroKey& key : retro_keys()) {
        EXPECT_NE(find_physical_key(key.usage), nullptr) << "usage " << key.usage;
        EXPECT_TRUE(mapped.insert(key.usage).second) << "usage " << key.usage << " twice";
        EXPECT_TRUE(codes.insert(key.retro_key).second) << "retro key " << key.retro_key;
    }
    for (const PhysicalKey& key : physical_keys()) {
        // The non-US key left of Enter sends the byte of the US backslash; a frontend reports both
        // as RETROK_BACKSLASH.
        if (key.usage == 0x32) continue;
        EXPECT_TRUE(mapped.contains(key.usage)) << "no retro key for " << key.dom_code;
    }
    EXPECT_EQ(usage_of_retro_key(RETROK_w), kW);
    EXPECT_EQ(usage_of_retro_key(RETROK_UP), kUp);
    EXPECT_EQ(usage_of_retro_key(RETROK_UNKNOWN), std::nullopt);
    EXPECT_EQ(retro_key_of_usage(kShift), unsigned{RETROK_LSHIFT});
}

// A tap within one frame is down for one retrace, and what came after it waits in order.
TEST(CoreKeyboard, EventsKeepTheirOrderAndATapWithinOneFrameIsDownForOneRetrace) {
    CoreKeyboard keyboard;
    keyboard.key_event(kW, true);
    keyboard.key_event(kA, true);
    keyboard.key_event(kA, false);
    keyboard.key_event(kW, false);
    keyboard.key_event(kShift, true);
    EXPECT_EQ(keyboard.take_retrace({}, {}), (std::vector<ScanBytes>{{0x11}, {0x1E}}));
    EXPECT_EQ(keyboard.take_retrace({}, {}), (std::vector<ScanBytes>{{0x9E}, {0x91}, {0x2A}}));
    EXPECT_EQ(keyboard.held_keys(), std::vector<KeyUsage>{kShift});
    EXPECT_TRUE(keyboard.take_retrace({}, {}).empty()) << "a held key is not sent again";
}

TEST(CoreKeyboard, AKeyIsUpOnlyWhenNothingHoldsIt) {
    CoreKeyboard keyboard;
    const std::vector<KeyUsage> shift = {kShift};
    keyboard.key_event(kShift, true);
    EXPECT_EQ(keyboard.take_retrace(shift, shift), (std::vector<ScanBytes>{{0x2A}}));
    keyboard.key_event(kShift, false);
    EXPECT_TRUE(keyboard.take_retrace(shift, shift).empty());
    EXPECT_TRUE(keyboard.take_retrace({}, shift).empty());
    EXPECT_EQ(keyboard.take_retrace({}, {}), (std::vector<ScanBytes>{{0xAA}}));
}

TEST(CoreKeyboard, ShiftedGreyKeysCarryTheirFakeShifts) {
    CoreKeyboard keyboard;
    const std::vector<KeyUsage> held = {kShift, kUp};
    EXPECT_EQ(keyboard.take_retrace(held, {}),
              (std::vector<ScanBytes>{{0x2A}, {0xE0, 0xAA, 0xE0, 0x48}}));
}

// Run-ahead: a frame is run with a key newly down, then taken back by loading the state before
// it. The machine of that state never heard the press, so the frame run again presses it again.
TEST(CoreKeyboard, GoingBackToAStatePutsBackWhatTheMachineWasTold) {
    CoreKeyboard keyboard;
    const std::vector<KeyUsage> before = keyboard.held_keys();
    const std::vector<KeyUsage> w = {kW};
    EXPECT_EQ(keyboard.take_retrace(w, {}), (std::vector<ScanBytes>{{0x11}}));
    keyboard.set_held_keys(before);
    EXPECT_EQ(keyboard.take_retrace(w, {}), (std::vector<ScanBytes>{{0x11}}));
}

// A second copy given its leader's state skips what it heard since, which the leader played:
// nothing is sent again, Pause included, and a key held by the callback stays held.
TEST(CoreKeyboard, SkippedEventsSendNothingAndKeepWhatTheCallbackHolds) {
    CoreKeyboard keyboard;
    keyboard.set_held_keys({kW});
    keyboard.key_event(kW, true);
    keyboard.key_event(0x48, true);
    keyboard.key_event(0x48, false);
    keyboard.skip_events();
    EXPECT_TRUE(keyboard.take_retrace({}, {}).empty());
    EXPECT_EQ(keyboard.held_keys(), std::vector<KeyUsage>{kW});
    keyboard.key_event(kW, false);
    keyboard.skip_events();
    EXPECT_EQ(keyboard.take_retrace({}, {}), (std::vector<ScanBytes>{{0x91}}))
        << "the callback holds W no more";
}

TEST(CoreKeyboard, PauseIsSentOnItsPressOnly) {
    CoreKeyboard keyboard;
    const std::vector<KeyUsage> pause = {0x48};
    keyboard.key_event(0x48, true);
    const std::vector<ScanBytes> bytes = keyboard.take_retrace(pause, {});
    EXPECT_EQ(bytes, (std::vector<ScanBytes>{{0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}}));
    EXPECT_TRUE(keyboard.take_retrace(pause, {}).empty());
}

}  // namespace
}  // namespace host::libretro
