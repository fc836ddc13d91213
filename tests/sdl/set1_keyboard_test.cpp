/*
 * Checks the translation from physical keys to the PC's set 1 scan codes by comparing exact byte
 * sequences. Most tests build a fresh Set1Keyboard and press and release keys on it in order, so
 * an expected sequence can depend on modifiers pressed earlier in the same test. One test then
 * feeds those bytes into Set1KeysDown and compares the table left after each step. The last two
 * look keys up by browser name and by usage and check that both lead to the same rows.
 */
#include <gtest/gtest.h>

#include <SDL_scancode.h>

#include "host/input/set1_keyboard.h"

namespace host {
namespace {

// The window hands SDL's scancodes to the keyboard as they are: they are the USB HID usages.
KeyUsage key(SDL_Scancode scancode) {
    return static_cast<KeyUsage>(scancode);
}

TEST(Set1Keyboard, PlainKeysSendMakeAndBreakAndRepeatTheMake) {
    Set1Keyboard kb;
    // A break is the make with the top bit set: 0x11 becomes 0x91. The second argument marks a
    // repeat, which sends the make again without a break between.
    EXPECT_EQ(kb.press(key(SDL_SCANCODE_W), false), (ScanBytes{0x11}));
    EXPECT_EQ(kb.press(key(SDL_SCANCODE_W), true), (ScanBytes{0x11}));
    EXPECT_EQ(kb.release(key(SDL_SCANCODE_W)), (ScanBytes{0x91}));
    EXPECT_EQ(kb.release(key(SDL_SCANCODE_W)), ScanBytes{})
        << "a key not held has nothing to release";
    // Keypad 8 and the Up arrow share the code 0x48; only the arrow's 0xE0 prefix tells them
    // apart, so losing the prefix would turn one key into the other.
    EXPECT_EQ(kb.press(key(SDL_SCANCODE_KP_8), false), (ScanBytes{0x48}));
    EXPECT_EQ(kb.press(key(SDL_SCANCODE_RCTRL), false), (ScanBytes{0xE0, 0x1D}));
    EXPECT_EQ(kb.release(key(SDL_SCANCODE_RCTRL)), (ScanBytes{0xE0, 0x9D}));
}

TEST(Set1Keyboard, ArrowBlockCarriesFakeShiftsOnlyWhileAShiftIsHeld) {
    Set1Keyboard kb;
    EXPECT_EQ(kb.press(key(SDL_SCANCODE_UP), false), (ScanBytes{0xE0, 0x48}));
    EXPECT_EQ(kb.release(key(SDL_SCANCODE_UP)), (ScanBytes{0xE0, 0xC8}));

    kb.press(key(SDL_SCANCODE_LSHIFT), false);
    // With left Shift down the arrow is wrapped: E0 AA lifts the shift before the make, and E0 2A
    // puts it back after the break. A repeat comes while the shift is already lifted, so it
    // carries no wrapping.
    EXPECT_EQ(kb.press(key(SDL_SCANCODE_LEFT), false), (ScanBytes{0xE0, 0xAA, 0xE0, 0x4B}));
    EXPECT_EQ(kb.press(key(SDL_SCANCODE_LEFT), true), (ScanBytes{0xE0, 0x4B}))
        << "repeat: own make only";
    EXPECT_EQ(kb.release(key(SDL_SCANCODE_LEFT)), (ScanBytes{0xE0, 0xCB, 0xE0, 0x2A}));

    kb.press(key(SDL_SCANCODE_RSHIFT), false);
    // Both shifts are held now, so both are lifted, left then right. The release below restores
    // them in the opposite order, right then left.
    EXPECT_EQ(kb.press(key(SDL_SCANCODE_HOME), false),
              (ScanBytes{0xE0, 0xAA, 0xE0, 0xB6, 0xE0, 0x47}));
    EXPECT_EQ(kb.release(key(SDL_SCANCODE_HOME)), (ScanBytes{0xE0, 0xC7, 0xE0, 0x36, 0xE0, 0x2A}));
    EXPECT_EQ(kb.press(key(SDL_SCANCODE_KP_DIVIDE), false),
              (ScanBytes{0xE0, 0xAA, 0xE0, 0xB6, 0xE0, 0x35}));
}

TEST(Set1Keyboard, PauseSendsItsWholeSequenceOnPressOnly) {
    Set1Keyboard kb;
    // Pause carries its own break: 1D 45 is followed at once by 9D C5, the same codes with the top
    // bit set. Nothing is left to send on repeat or release.
    EXPECT_EQ(kb.press(key(SDL_SCANCODE_PAUSE), false),
              (ScanBytes{0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}));
    EXPECT_EQ(kb.press(key(SDL_SCANCODE_PAUSE), true), ScanBytes{});
    EXPECT_EQ(kb.release(key(SDL_SCANCODE_PAUSE)), ScanBytes{});
    kb.press(key(SDL_SCANCODE_LCTRL), false);
    // Held Ctrl changes Pause into another key, 0x46 behind the 0xE0 prefix, again with make and
    // break sent together on the press.
    EXPECT_EQ(kb.press(key(SDL_SCANCODE_PAUSE), false), (ScanBytes{0xE0, 0x46, 0xE0, 0xC6}));
}

TEST(Set1Keyboard, PrintScreenDependsOnModifiers) {
    Set1Keyboard kb;
    EXPECT_EQ(kb.press(key(SDL_SCANCODE_PRINTSCREEN), false), (ScanBytes{0xE0, 0x2A, 0xE0, 0x37}));
    EXPECT_EQ(kb.press(key(SDL_SCANCODE_PRINTSCREEN), true), ScanBytes{});
    EXPECT_EQ(kb.release(key(SDL_SCANCODE_PRINTSCREEN)), (ScanBytes{0xE0, 0xB7, 0xE0, 0xAA}));
    kb.press(key(SDL_SCANCODE_LALT), false);
    // With Alt down the key becomes the single code 0x54, without prefix or fake shift, and its
    // break must match that make: 0x54 with the top bit set is 0xD4.
    EXPECT_EQ(kb.press(key(SDL_SCANCODE_PRINTSCREEN), false), (ScanBytes{0x54}));
    EXPECT_EQ(kb.release(key(SDL_SCANCODE_PRINTSCREEN)), (ScanBytes{0xD4}));
}

TEST(Set1Keyboard, LosingFocusReleasesEveryHeldKeyInPressOrder) {
    Set1Keyboard kb;
    kb.press(key(SDL_SCANCODE_A), false);
    kb.press(key(SDL_SCANCODE_RIGHT), false);
    kb.press(key(SDL_SCANCODE_SPACE), false);
    // Space is let go before the focus is lost, so it must be missing from the list below, which
    // holds one entry of break bytes for each key still down.
    kb.release(key(SDL_SCANCODE_SPACE));
    const std::vector<ScanBytes> expected = {{0x9E}, {0xE0, 0xCD}};
    EXPECT_EQ(kb.release_all(), expected);
    EXPECT_TRUE(kb.release_all().empty());
    EXPECT_EQ(kb.press(key(SDL_SCANCODE_A), false), (ScanBytes{0x1E})) << "held state was cleared";
}

TEST(Set1Keyboard, KeysThePcLacksSendNothing) {
    Set1Keyboard kb;
    EXPECT_EQ(kb.press(key(SDL_SCANCODE_AUDIOPLAY), false), ScanBytes{});
    EXPECT_EQ(kb.release(key(SDL_SCANCODE_AUDIOPLAY)), ScanBytes{});
}

// What a handler keeping a table of keys down makes of the keyboard's bytes: the keys held, by
// their own makes; fake shifts, Pause and Ctrl+Break leave nothing down.
TEST(Set1KeysDown, TheKeyboardsBytesLeaveItsHeldKeysDown) {
    struct Step {
        SDL_Scancode scancode;
        bool down;
        std::vector<ScanBytes> left_down;
    };
    // Each row lists the whole table after its step, in press order. Left under left Shift sends
    // E0 AA E0 4B: the AA must not take the real 2A away, and the E0 2A sent on release must not
    // add a second shift. Pause contains 1D and 9D, which must not count as left Ctrl.
    const std::vector<Step> steps = {
        {SDL_SCANCODE_LSHIFT, true, {{0x2A}}},
        {SDL_SCANCODE_LEFT, true, {{0x2A}, {0xE0, 0x4B}}},
        {SDL_SCANCODE_W, true, {{0x2A}, {0xE0, 0x4B}, {0x11}}},
        {SDL_SCANCODE_PAUSE, true, {{0x2A}, {0xE0, 0x4B}, {0x11}}},
        {SDL_SCANCODE_LEFT, false, {{0x2A}, {0x11}}},
        {SDL_SCANCODE_RSHIFT, true, {{0x2A}, {0x11}, {0x36}}},
        {SDL_SCANCODE_HOME, true, {{0x2A}, {0x11}, {0x36}, {0xE0, 0x47}}},
        {SDL_SCANCODE_LSHIFT, false, {{0x11}, {0x36}, {0xE0, 0x47}}},
        {SDL_SCANCODE_HOME, false, {{0x11}, {0x36}}},
        {SDL_SCANCODE_LCTRL, true, {{0x11}, {0x36}, {0x1D}}},
        {SDL_SCANCODE_PAUSE, true, {{0x11}, {0x36}, {0x1D}}},
        {SDL_SCANCODE_W, false, {{0x36}, {0x1D}}},
    };
    Set1Keyboard kb;
    Set1KeysDown table;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Step& step = steps[i];
        const ScanBytes bytes =
            step.down ? kb.press(key(step.scancode), false) : kb.release(key(step.scancode));
        // Bytes go in one at a time, so the table has to remember a prefix from one call to the
        // next.
        for (const std::uint8_t byte : bytes) table.feed(byte);
        EXPECT_EQ(table.down(), step.left_down) << "step " << i;
    }
}

// The browser names keys by KeyboardEvent.code; the table must give each name the key SDL means.
TEST(PhysicalKeys, BrowserCodesNameTheSameKeysAsSdlScancodes) {
    const std::pair<std::string_view, SDL_Scancode> cases[] = {
        {"Escape", SDL_SCANCODE_ESCAPE},
        {"KeyA", SDL_SCANCODE_A},
        {"KeyZ", SDL_SCANCODE_Z},
        {"Digit1", SDL_SCANCODE_1},
        {"Digit0", SDL_SCANCODE_0},
        {"Space", SDL_SCANCODE_SPACE},
        {"Enter", SDL_SCANCODE_RETURN},
        {"ShiftLeft", SDL_SCANCODE_LSHIFT},
        {"ShiftRight", SDL_SCANCODE_RSHIFT},
        {"ControlLeft", SDL_SCANCODE_LCTRL},
        {"ControlRight", SDL_SCANCODE_RCTRL},
        {"AltRight", SDL_SCANCODE_RALT},
        {"ArrowUp", SDL_SCANCODE_UP},
        {"ArrowLeft", SDL_SCANCODE_LEFT},
        {"ArrowDown", SDL_SCANCODE_DOWN},
        {"ArrowRight", SDL_SCANCODE_RIGHT},
        {"Numpad8", SDL_SCANCODE_KP_8},
        {"NumpadEnter", SDL_SCANCODE_KP_ENTER},
        {"F1", SDL_SCANCODE_F1},
        {"F12", SDL_SCANCODE_F12},
        {"Pause", SDL_SCANCODE_PAUSE},
        {"PrintScreen", SDL_SCANCODE_PRINTSCREEN},
        {"IntlBackslash", SDL_SCANCODE_NONUSBACKSLASH},
        {"ContextMenu", SDL_SCANCODE_APPLICATION},
    };
    for (const auto& [code, scancode] : cases) {
        const PhysicalKey* key = find_physical_key(code);
        ASSERT_NE(key, nullptr) << code;
        EXPECT_EQ(key->usage, scancode) << code;
    }
    // The explicit string_view picks the lookup by name; there is another by usage.
    EXPECT_EQ(find_physical_key(std::string_view("MediaPlayPause")), nullptr);
    EXPECT_EQ(find_physical_key(std::string_view("")), nullptr);
}

TEST(PhysicalKeys, EveryKeyHasOneRowAndEveryBrowserCodeOneKey) {
    for (const PhysicalKey& key : physical_keys()) {
        // Addresses are compared, so the loop must take rows by reference. If two rows shared a
        // usage, the lookup could return only one of them and the other would fail here.
        EXPECT_EQ(find_physical_key(key.usage), &key) << key.usage;
        if (!key.dom_code.empty()) {
            EXPECT_EQ(find_physical_key(key.dom_code), &key) << key.dom_code;
        }
    }
}

}  // namespace
}  // namespace host
