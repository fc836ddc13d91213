// Pause in the window, driven by SDL events on the dummy video driver: the input step of a
// retrace blocks until the game goes on, and keys that came meanwhile reach the game then.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <thread>

#include "host/base/errors.h"
#include "host/base/options.h"
#include "host/input/key_recording.h"
#include "host/picture/pause_overlay.h"
#include "host/sdl/window_front_end.h"
#include "host/state/saved_state.h"
#include "no_states.h"
#include "platform/pc.h"
#include "program_runner.h"

namespace host {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

void push_key(SDL_Scancode code, bool down) {
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = code;
    SDL_PushEvent(&event);
}

void push_window_event(SDL_WindowEventID what) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = what;
    SDL_PushEvent(&event);
}

class WindowPause : public ::testing::Test {
  protected:
    void SetUp() override {
        // The dummy driver unless a test run names a real one (the window check under Xvfb).
        const char* named = std::getenv("VOSK_TEST_VIDEO_DRIVER");
        const std::string driver = named != nullptr ? named : "dummy";
        setenv("SDL_VIDEODRIVER", driver.c_str(), 1);
        // A case runs once on each driver, maybe at the same time: each run has files of its own.
        const std::string config = host_test::output_path(driver + "-config");
        std::filesystem::remove_all(config);
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        options_.mute = true;
        record_ = host_test::output_path(driver + ".keys");
        recording_ = std::make_unique<KeyRecording>(record_, 0);
        window_ = std::make_unique<WindowFrontEnd>(options_, pc_, no_states_, recording_.get());
    }
    void TearDown() override {
        window_.reset();
        SDL_Quit();
    }

    // Runs one retrace's input step; returns when it returned and what reached the keyboard.
    Clock::time_point retrace(std::uint64_t number, ScanBytes& bytes) {
        window_->queue_input(number, pc_.keyboard());
        const auto returned = Clock::now();
        platform::KeyboardController& keyboard = pc_.keyboard();
        while (keyboard.irq_pending()) {
            keyboard.begin_service();
            bytes.push_back(keyboard.read_data());
            keyboard.write_pic_command(0x20);
        }
        return returned;
    }
    // A step that must not wait returns at once; the bound only has to tell "at once" from
    // "until someone unpauses", so it is wide enough for a heavily loaded machine.
    static bool came_back_at_once(Clock::time_point started, Clock::time_point returned) {
        return returned - started < 2s;
    }

    Options options_;
    std::string record_;
    platform::Pc pc_{platform::make_virtual_time()};
    std::unique_ptr<KeyRecording> recording_;
    NoStates no_states_;
    std::unique_ptr<WindowFrontEnd> window_;
};

TEST_F(WindowPause, PauseKeyHoldsTheRetraceAndNeverReachesTheGame) {
    ScanBytes bytes;
    push_key(SDL_SCANCODE_PAUSE, true);
    push_key(SDL_SCANCODE_PAUSE, false);
    Clock::time_point unpaused;
    std::thread player([&unpaused] {
        std::this_thread::sleep_for(300ms);
        push_key(SDL_SCANCODE_D, true);  // pressed during the pause
        unpaused = Clock::now();
        push_key(SDL_SCANCODE_PAUSE, true);
        push_key(SDL_SCANCODE_PAUSE, false);
    });
    const auto returned = retrace(40, bytes);
    player.join();
    EXPECT_GE(returned, unpaused) << "the paused retrace went on before the Pause key came again";
    // Only D: the Pause key's own bytes (E1 1D 45 E1 9D C5) stay with the host.
    EXPECT_EQ(bytes, ScanBytes{0x20});

    // The Pause key's release reaches nobody either.
    bytes.clear();
    auto started = Clock::now();
    EXPECT_TRUE(came_back_at_once(started, retrace(41, bytes)));
    EXPECT_EQ(bytes, ScanBytes{});
    push_key(SDL_SCANCODE_D, false);
    started = Clock::now();
    EXPECT_TRUE(came_back_at_once(started, retrace(42, bytes)));
    EXPECT_EQ(bytes, ScanBytes{0xA0});
    recording_->close();
    const std::string script = host_test::read_file(record_);
    EXPECT_NE(script.find("40 down D\n42 up D\n"), std::string::npos) << script;
}

void push_drop(const std::string& path) {
    SDL_Event event{};
    event.type = SDL_DROPFILE;
    event.drop.file = SDL_strdup(path.c_str());
    SDL_PushEvent(&event);
}

// A file dropped on the window goes to the quick load as a state file, read no further than the
// largest state: one larger than any, or one that is not there, is refused with a line naming it.
TEST_F(WindowPause, AFileDroppedOnTheWindowIsReadAsAState) {
    const std::string too_large = host_test::output_path("dropped-too-large");
    const std::string missing = host_test::output_path("dropped-missing");
    std::filesystem::remove(missing);
    {
        std::ofstream large(too_large, std::ios::binary);
        large.seekp(static_cast<std::streamoff>(kLargestStateFile));
        large.put('x');
    }
    struct Case {
        std::string path;
        std::string said;
    };
    // The missing file is named as a message shows what the player gave: a long name cut short.
    for (const Case& c : {Case{too_large, "larger than any state"},
                          Case{missing, "cannot read state " + quoted_input(missing) + ": "}}) {
        ScanBytes bytes;
        testing::internal::CaptureStderr();
        push_drop(c.path);
        retrace(10, bytes);
        retrace(11, bytes);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find(c.said), std::string::npos) << c.path << ": " << said;
    }
}

TEST_F(WindowPause, AMinimizedWindowWaitsUntilItIsBack) {
    ScanBytes bytes;
    push_window_event(SDL_WINDOWEVENT_MINIMIZED);
    Clock::time_point restored;
    std::thread player([&restored] {
        std::this_thread::sleep_for(300ms);
        restored = Clock::now();
        push_window_event(SDL_WINDOWEVENT_RESTORED);
    });
    const auto returned = retrace(7, bytes);
    player.join();
    EXPECT_GE(returned, restored) << "the minimized window's retrace went on before it was back";
    const auto started = Clock::now();
    EXPECT_TRUE(came_back_at_once(started, retrace(8, bytes)));
    EXPECT_TRUE(bytes.empty());
}

// With a pad plugged in SDL polls its joysticks every millisecond while it waits for events
// (about 30 ms of CPU a second here); paused, the pads are not listened to, so the process
// really sleeps. The dummy video driver always polls, so this needs a real display (ctest runs
// it under Xvfb).
TEST_F(WindowPause, SleepsWithAPadPluggedIn) {
    if (std::string(SDL_GetCurrentVideoDriver()) == "dummy") GTEST_SKIP() << "needs a display";
    ASSERT_GE(SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                        SDL_CONTROLLER_BUTTON_MAX, 0),
              0);
    ScanBytes bytes;
    retrace(1, bytes);  // the pad is opened
    push_key(SDL_SCANCODE_PAUSE, true);
    Clock::time_point unpaused;
    std::thread player([&unpaused] {
        std::this_thread::sleep_for(3000ms);
        unpaused = Clock::now();
        push_key(SDL_SCANCODE_PAUSE, true);
    });
    const std::clock_t cpu_start = std::clock();
    const auto returned = retrace(2, bytes);
    const double cpu_ms = 1000.0 * double(std::clock() - cpu_start) / CLOCKS_PER_SEC;
    player.join();
    EXPECT_GE(returned, unpaused);
    // Drawing the paused picture once costs about 10 ms; polling would add some 90 more.
    EXPECT_LT(cpu_ms, 50.0) << "the process did not sleep";
}

TEST(PauseOverlay, DimsACopyAndWritesAcrossIt) {
    platform::Frame frame;
    frame.pixels.fill(platform::Frame::pack(200, 100, 50));
    const platform::Frame before = frame;
    const platform::Frame paused = paused_picture(frame);
    EXPECT_EQ(frame.pixels, before.pixels);  // the machine's picture is left alone
    EXPECT_EQ(paused.pixel(0, 0), platform::Frame::pack(80, 40, 20));
    int white = 0;
    for (std::uint32_t p : paused.pixels) white += p == platform::Frame::pack(255, 255, 255);
    EXPECT_GT(white, 500);  // the letters
}

}  // namespace
}  // namespace host
