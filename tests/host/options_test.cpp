/*
 * Checks command-line parsing and the placing of the picture in a window. Literal argument lists
 * go through parse_options, which either returns an Options or throws a UsageError, and literal
 * window sizes go through fit_picture, which returns a rectangle. The tests share no state, so
 * they can run in any order, and the failing cases sit in tables where a new case is one more row.
 */
#include <gtest/gtest.h>

#include "host/base/errors.h"
#include "host/base/options.h"
#include "host/picture/picture_fit.h"

namespace host {
namespace {

TEST(Options, ParsesTheAutomationOptions) {
    // Values come both as the next argument and after an equals sign. A shot is split at its first
    // colon only, so "90:b:c.png" gives retrace 90 and the file "b:c.png".
    const Options o = parse_options(
        {"--headless", "--time", "1000", "--keys=k.keys", "--max-retraces", "500", "--shot",
         "40:a.png", "--shot=90:b:c.png", "--wav", "out.wav", "--trace", "t.jsonl"});
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.calendar_time, 1000);
    EXPECT_EQ(o.keys_path, "k.keys");
    EXPECT_EQ(o.max_retraces, 500u);
    const std::vector<ShotRequest> shots = {{40, "a.png"}, {90, "b:c.png"}};
    EXPECT_EQ(o.shots, shots);
    EXPECT_EQ(o.wav_path, "out.wav");
    EXPECT_EQ(o.trace_path, "t.jsonl");

    // These need a second call: --scale, --record and --run-ahead are refused together with
    // --headless.
    const Options window = parse_options(
        {"--scale", "4", "--fullscreen", "--mute", "--record", "r.keys", "--run-ahead", "2"});
    EXPECT_FALSE(window.headless);
    EXPECT_EQ(window.scale, 4);
    EXPECT_TRUE(window.fullscreen && window.mute);
    EXPECT_EQ(window.record_path, "r.keys");
    EXPECT_EQ(window.run_ahead, 2);
}

TEST(Options, BadCommandLinesGiveOneLineReasons) {
    const struct {
        std::vector<std::string> args;
        // Only a part of the message, searched for anywhere in it, so a row may leave out the
        // range that follows "expected a whole number".
        const char* reason;
    } cases[] = {
        {{"--frobnicate"}, "unknown option '--frobnicate'"},
        {{"-x"}, "unknown option '-x'"},
        {{"game.exe"}, "unexpected argument 'game.exe'"},
        {{"--time"}, "--time needs a value"},
        {{"--time", "soon"}, "--time: expected a whole number"},
        {{"--time", "-3"}, "--time: expected a whole number"},
        {{"--max-retraces", "0"}, "--max-retraces: expected a whole number from 1"},
        {{"--scale", "0"}, "--scale: expected a whole number from 1 to 16"},
        {{"--scale", "3.5"}, "--scale: expected a whole number"},
        {{"--shot", "frame.png"}, "--shot: expected RETRACE:FILE.png"},
        {{"--shot", "12:"}, "--shot: expected RETRACE:FILE.png"},
        {{"--shot", "x:frame.png"}, "--shot: expected a whole number"},
        {{"--keys", "a", "--keys", "b"}, "--keys given twice"},
        {{"--mute=yes"}, "--mute takes no value"},
        {{"--headless", "--scale", "2"}, "--scale needs the window"},
        {{"--record", "r.keys", "--headless"}, "--record needs the window"},
        {{"--read-only"}, "--read-only needs --keys"},
        {{"--keys", "r.keys", "--read-only", "--headless"}, "--read-only needs the window"},
        {{"--run-ahead", "5"}, "--run-ahead: expected a whole number from 0 to 4"},
        {{"--headless", "--run-ahead", "1"}, "--run-ahead needs the window"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.front());
        try {
            parse_options(c.args);
            // Reached only when nothing was thrown. ADD_FAILURE does not leave the test, so the
            // remaining rows still run.
            ADD_FAILURE() << "accepted";
        } catch (const UsageError& error) {
            const std::string message = error.what();
            EXPECT_NE(message.find(c.reason), std::string::npos) << message;
            EXPECT_EQ(message.find('\n'), std::string::npos) << message;
        }
    }
}

TEST(PictureFit, KeepsFourToThreeWithWholeMultiplesWhenTheyFillTheWindow) {
    // The offsets centre the picture: at 1920 x 1080, 4x is 1280 x 960, leaving (1920 - 1280) / 2
    // = 320 and (1080 - 960) / 2 = 60. At 600 x 460 the width is the limit, 600 * 3 / 4 = 450
    // rows, leaving 5 above.
    const struct {
        int w, h;
        PictureRect expected;
    } cases[] = {
        {960, 720, {0, 0, 960, 720}},        // exactly 3 x 320x240
        {1920, 1080, {320, 60, 1280, 960}},  // 4x leaves 11 % of the width: still whole
        {1000, 720, {20, 0, 960, 720}},      // wider window: pillarbox
        {960, 800, {0, 40, 960, 720}},       // taller window: letterbox
        {600, 460, {0, 5, 600, 450}},        // 1x would waste too much: largest 4:3 instead
        {200, 150, {0, 0, 200, 150}},        // smaller than one multiple
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        EXPECT_EQ(fit_picture(c.w, c.h), c.expected);
    }
}

}  // namespace
}  // namespace host
