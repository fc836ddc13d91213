/*
 * Checks that a game controller plays as if it were the keyboard, first in the mapping alone and
 * then through the real window. The mapping tests feed PadState values to GamepadKeys, which
 * remembers the keys it holds between updates and returns only the changes, so the order of the
 * calls matters. The window test sets controls on a virtual joystick, lets the front end queue one
 * retrace of input, and drains the resulting scan codes from the keyboard controller. Those bytes
 * are collected over the whole test and compared with what the recorded key script yields when
 * parsed again.
 */
#include "host/input/gamepad.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "host/base/options.h"
#include "host/input/key_recording.h"
#include "host/input/key_script.h"
#include "host/sdl/window_front_end.h"
#include "no_states.h"
#include "platform/pc.h"
#include "program_runner.h"

namespace host {
namespace {

// The lookup result is dereferenced unchecked, so dom_code must be a name that find_physical_key
// knows.
KeyUsage key(std::string_view dom_code) {
    return find_physical_key(dom_code)->usage;
}

// The vectors are compared element by element, so the codes must be given in the order update()
// reports them: W before D, and S before A.
std::vector<KeyChange> presses(std::initializer_list<std::string_view> codes) {
    std::vector<KeyChange> changes;
    for (std::string_view code : codes) changes.push_back({key(code), true});
    return changes;
}

TEST(Gamepad, EveryControlHoldsItsKey) {
    // Stick values follow SDL's directions, with positive y pointing down: left_y = 32767 walks
    // down with S. Two controls for one key give a single press, as the case with both ways to
    // walk up shows.
    const struct {
        const char* what;
        PadState pad;
        std::vector<KeyChange> changes;
    } cases[] = {
        {"nothing", {}, {}},
        {"d-pad", {.dpad_up = true, .dpad_right = true}, presses({"KeyW", "KeyD"})},
        {"d-pad down left", {.dpad_down = true, .dpad_left = true}, presses({"KeyS", "KeyA"})},
        {"left stick", {.left_x = -30000, .left_y = 32767}, presses({"KeyS", "KeyA"})},
        {"right stick", {.right_x = 20000, .right_y = -20000}, presses({"ArrowUp", "ArrowRight"})},
        {"A", {.a = true}, presses({"Space"})},
        {"shoulder", {.right_shoulder = true}, presses({"ShiftLeft"})},
        {"trigger", {.right_trigger = 32767}, presses({"ShiftLeft"})},
        {"back", {.back = true}, presses({"Escape"})},
        {"start", {.start = true}, presses({"Enter"})},
        {"both ways to walk up", {.dpad_up = true, .left_y = -32768}, presses({"KeyW"})},
        {"sticks resting off centre",
         {.left_x = 11000, .right_y = -11000, .right_trigger = 11000},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // New for each case, so no key held by the case before can hide a press.
        GamepadKeys keys;
        const PadState pads[] = {c.pad};
        EXPECT_EQ(keys.update(pads), c.changes);
        EXPECT_EQ(keys.update(pads), std::vector<KeyChange>{}) << "held keys are sent once";
    }
}

// Pressing and releasing have different thresholds, so a stick hovering near one of them does not
// make its key chatter.
TEST(Gamepad, StickKeysPressPastTheDeadZoneAndReleaseInsideIt) {
    GamepadKeys keys;
    // 11,000 is too little to press D and 13,000 presses it; 10,000 still holds it and 8,000 lets
    // go. The press threshold thus lies between 11,000 and 13,000, the release threshold between
    // 8,000 and 10,000.
    const int path[] = {11'000, 13'000, 10'000, 8'000, -13'000};
    const std::vector<KeyChange> expected[] = {
        {}, {{key("KeyD"), true}}, {}, {{key("KeyD"), false}}, {{key("KeyA"), true}}};
    for (std::size_t i = 0; i < std::size(path); ++i) {
        SCOPED_TRACE(path[i]);
        const PadState pads[] = {{.left_x = path[i]}};
        EXPECT_EQ(keys.update(pads), expected[i]);
    }
}

TEST(Gamepad, PadsShareTheKeysAndReleaseThemWhenUnplugged) {
    GamepadKeys keys;
    const PadState first{.dpad_up = true, .a = true};
    const PadState second{.left_y = -30000};
    const PadState both[] = {first, second};
    EXPECT_EQ(keys.update(both), presses({"KeyW", "Space"}));
    // W was held by the first pad's d-pad and by the second pad's stick, so losing the first pad
    // releases Space alone. W goes up only when the list of pads is empty.
    const PadState only_second[] = {second};
    EXPECT_EQ(keys.update(only_second), (std::vector<KeyChange>{{key("Space"), false}}));
    EXPECT_EQ(keys.update({}), (std::vector<KeyChange>{{key("KeyW"), false}}));

    // After the keyboard let go of everything, what a pad still holds is pressed anew.
    EXPECT_EQ(keys.update(only_second), presses({"KeyW"}));
    // forget() drops the record of held keys without reporting releases. Without it, the same pad
    // state would give no change the second time.
    keys.forget();
    EXPECT_EQ(keys.update(only_second), presses({"KeyW"}));
}

// The whole way in the window, with SDL's virtual joystick for a pad and the dummy video driver
// for a display: controls become the keyboard's bytes in the controller, and the recorder writes
// them as a key script that queues the very same bytes.
class VirtualPad : public ::testing::Test {
  protected:
    void SetUp() override {
        // The environment must be complete before WindowFrontEnd is made below, as SDL reads these
        // settings when it starts up.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        // SDL ignores joystick input while none of its windows has the keyboard focus, unless this
        // is set.
        setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
        config_ = host_test::output_path("gamepad-config");
        // Starting from an empty settings folder keeps earlier runs and the user's own settings
        // out of the result.
        std::filesystem::remove_all(config_);
        setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
        record_ = host_test::output_path("gamepad.keys");
        options_.mute = true;
        // Made before the window, which is given a plain pointer to it.
        recording_ = std::make_unique<KeyRecording>(record_, pc_.calendar_seconds());
        window_ = std::make_unique<WindowFrontEnd>(options_, pc_, no_states_, recording_.get());
    }
    void TearDown() override {
        // The window has to go while SDL is still running, so it is destroyed before SDL_Quit.
        window_.reset();
        SDL_Quit();
    }

    int attach() {
        // With the full number of axes and buttons, SDL's controller constants can serve directly
        // as joystick indices. The returned device index is needed later to unplug the pad.
        const int index =
            SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                      SDL_CONTROLLER_BUTTON_MAX, 0);
        EXPECT_GE(index, 0) << SDL_GetError();
        joystick_ = SDL_JoystickOpen(index);
        return index;
    }
    void button(SDL_GameControllerButton b, bool down) {
        // SDL applies the new value at its next joystick update, so it shows in the following
        // retrace() and not at once.
        SDL_JoystickSetVirtualButton(joystick_, b, down ? 1 : 0);
    }
    void axis(SDL_GameControllerAxis a, int value) {
        SDL_JoystickSetVirtualAxis(joystick_, a, static_cast<Sint16>(value));
    }
    // One retrace of input; what reached the keyboard controller in that retrace.
    ScanBytes retrace(std::uint64_t number) {
        window_->queue_input(number, pc_.keyboard());
        ScanBytes bytes;
        platform::KeyboardController& keyboard = pc_.keyboard();
        // Plays the part of the game's interrupt handler, one byte per pass: begin service, read
        // the data, then send 0x20, the end-of-interrupt command, so that the next byte can raise
        // its own interrupt.
        while (keyboard.irq_pending()) {
            keyboard.begin_service();
            bytes.push_back(keyboard.read_data());
            keyboard.write_pic_command(0x20);
        }
        all_bytes_.insert(all_bytes_.end(), bytes.begin(), bytes.end());
        return bytes;
    }

    std::string config_, record_;
    Options options_;
    platform::Pc pc_{platform::make_virtual_time()};
    std::unique_ptr<KeyRecording> recording_;
    NoStates no_states_;
    // Declared after everything it is given, so that it is also destroyed before them.
    std::unique_ptr<WindowFrontEnd> window_;
    SDL_Joystick* joystick_ = nullptr;
    ScanBytes all_bytes_;
};

TEST_F(VirtualPad, PlaysAsTheKeyboardAndRecordsAsAKeyScript) {
    const int index = attach();
    EXPECT_EQ(retrace(10), ScanBytes{});  // plugged in, nothing pressed
    button(SDL_CONTROLLER_BUTTON_A, true);
    axis(SDL_CONTROLLER_AXIS_LEFTX, -30000);
    axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    EXPECT_EQ(retrace(11), (ScanBytes{0x1E, 0x39, 0x2A}));  // A, Space, Left Shift
    // Centring the stick releases A, whose break code is 0x1E + 0x80 = 0x9E.
    axis(SDL_CONTROLLER_AXIS_LEFTX, 0);
    axis(SDL_CONTROLLER_AXIS_RIGHTX, 30000);
    // The arrow is a grey key: with Left Shift held the keyboard wraps it in a fake shift.
    EXPECT_EQ(retrace(12), (ScanBytes{0x9E, 0xE0, 0xAA, 0xE0, 0x4D}));
    // The arrow's release (E0 CD) is followed by E0 2A, which takes back the fake shift, and only
    // then by AA, the real Left Shift going up. 1C is Enter.
    axis(SDL_CONTROLLER_AXIS_RIGHTX, 0);
    axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);  // a trigger at rest
    button(SDL_CONTROLLER_BUTTON_START, true);
    EXPECT_EQ(retrace(13), (ScanBytes{0xE0, 0xCD, 0xE0, 0x2A, 0xAA, 0x1C}));
    button(SDL_CONTROLLER_BUTTON_START, false);
    button(SDL_CONTROLLER_BUTTON_BACK, true);
    button(SDL_CONTROLLER_BUTTON_DPAD_UP, true);
    EXPECT_EQ(retrace(14), (ScanBytes{0x9C, 0x11, 0x01}));

    // Pulled out while holding Space, W and Esc: they are let go of at the next retrace.
    SDL_JoystickClose(joystick_);
    SDL_JoystickDetachVirtual(index);
    // The break codes of W, Space and Esc: 0x11, 0x39 and 0x01, each plus 0x80.
    EXPECT_EQ(retrace(15), (ScanBytes{0x91, 0xB9, 0x81}));
    // And a pad plugged in again plays at once.
    attach();
    button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true);
    EXPECT_EQ(retrace(16), (ScanBytes{0x20}));

    // The window still points to the recording, so it goes first; closing the recording then
    // completes the file before it is read.
    window_.reset();
    recording_->close();
    const std::string script = host_test::read_file(record_);
    for (const char* line : {"11 down A\n", "11 down Space\n", "11 down LShift\n",
                             "13 down Enter\n", "14 down Esc\n", "15 up Esc\n", "16 down D\n"}) {
        EXPECT_NE(script.find(line), std::string::npos) << line << "in\n" << script;
    }
    std::istringstream in(script);
    ScanBytes replayed;
    // Only the bytes and their order are compared here; the retrace numbers were checked by the
    // lines above.
    for (const KeyEvent& event : parse_key_script(in, "gamepad.keys").events()) {
        replayed.insert(replayed.end(), event.bytes.begin(), event.bytes.end());
    }
    // D is still held at the end, so a release added on closing would show up as a difference.
    EXPECT_EQ(replayed, all_bytes_);
}

}  // namespace
}  // namespace host
