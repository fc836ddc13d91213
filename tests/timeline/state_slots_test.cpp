// The quick-save slots on disk and the host's notes on the picture.
#include "host/timeline/state_slots.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "host/base/errors.h"
#include "host/picture/timeline_overlay.h"

namespace host {
namespace {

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

TEST(StateSlots, KeepTheStateAndTheKeysThatLedToIt) {
    const std::filesystem::path folder = std::filesystem::path(VOSK_TEST_OUTPUT) / "slots";
    std::filesystem::remove_all(folder);
    const StateSlots slots(folder);
    EXPECT_FALSE(slots.load(2).has_value()) << "an empty slot";
    KeyLog keys;
    keys.append({150, {0x39}, true});
    keys.append({153, {0xB9}, false});
    keys.append({160, {0xE0, 0x48}, true});
    const std::vector<std::uint8_t> state = {'M', 'R', 0, 1, 2, 255};
    slots.save(2, state, keys);
    const std::optional<StoredSlot> stored = slots.load(2);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->state, state);
    ASSERT_TRUE(stored->keys.has_value());
    EXPECT_TRUE(same_bytes(*stored->keys, keys));
    // A slot saved again is the new one whole; no file is left beside it.
    slots.save(2, {9}, {});
    EXPECT_EQ(slots.load(2)->state, std::vector<std::uint8_t>{9});
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 2);
    // Without its keys a state still loads.
    std::filesystem::remove(slots.keys_path(2));
    EXPECT_EQ(slots.load(2)->keys, std::nullopt);
}

TEST(StateSlots, AFolderThatCannotBeMadeSaysSo) {
    const std::filesystem::path file = std::filesystem::path(VOSK_TEST_OUTPUT) / "not-a-folder";
    std::filesystem::create_directories(VOSK_TEST_OUTPUT);
    replace_whole_file(file, "x");
    const StateSlots slots(file / "states");
    EXPECT_THROW(slots.save(1, {1}, {}), RunError);
}

TEST(TimelineOverlay, TheBarIsFilledUpToThePosition) {
    const auto bar_end = [](std::uint64_t retrace) {
        platform::Frame frame;
        draw_timeline(frame, {.retrace = retrace, .first = 1000, .last = 3000, .mode = "PLAY 1X"});
        const std::uint32_t fill = frame.pixel(3, platform::Frame::kHeight - 3);
        int x = 3;
        while (frame.pixel(x, platform::Frame::kHeight - 3) == fill) ++x;
        return x;
    };
    EXPECT_LT(bar_end(1100), bar_end(2000));
    EXPECT_NEAR(bar_end(2000), 3 + (platform::Frame::kWidth - 6) / 2, 1);
    EXPECT_EQ(bar_end(3000), platform::Frame::kWidth - 3);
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
    EXPECT_GT(white, 60);
    EXPECT_EQ(frame.pixel(200, 100), platform::Frame::pack(90, 90, 90)) << "the rest untouched";
}

}  // namespace
}  // namespace host
