// The title and level screens, driven by key bytes that arrive at vertical retraces.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "data/palette.h"
#include "screens/glyphs.h"
#include "screens/screens.h"
#include "shell/game_state.h"
#include "tests/game/screens_harness.h"
#include "video/palette.h"

namespace {

using namespace vosk;
using screens_test::PictureModel;

constexpr std::uint8_t W_MAKE = 0x11, W_BREAK = 0x91;
constexpr std::uint8_t D_MAKE = 0x20, D_BREAK = 0xA0;
constexpr std::uint8_t SPACE_MAKE = 0x39, SPACE_BREAK = 0xB9;
constexpr std::uint8_t ESC_MAKE = 0x01, ESC_BREAK = 0x81;

// Adds to the harness a log of when the palette is uploaded, counted in retraces from the test's
// start, so a test can tell how many uploads a screen made and in which passes.
class Screens : public screens_test::ScreensMachine {
  protected:
    Screens() {
        // Every palette upload starts with the DAC write index; note the retrace it falls in.
        pc.set_port_observer([this](std::uint16_t port, bool is_write) {
            if (port == 0x3C8 && is_write) uploads.push_back(since_start());
        });
        // The card starts with the full default palette, and the log is emptied after this upload
        // so that it holds only what the screens do.
        load_default_palette();
        write_palette(0, 256, working_palette.data());
        uploads.clear();
    }

    bool dac_all_black() {
        for (int i = 0; i < 256; ++i) {
            const auto rgb = pc.vga().dac_entry(i);
            if (rgb[0] != 0 || rgb[1] != 0 || rgb[2] != 0) return false;
        }
        return true;
    }

    std::vector<std::uint64_t> uploads;
};

// What one fade step should leave, worked out apart from the code under test: 40 becomes 24, and
// values of 16 or less stop at 0 instead of wrapping.
std::array<std::uint8_t, 768> default_palette_dimmed_once() {
    std::array<std::uint8_t, 768> dimmed{};
    for (int i = 0; i < 768; ++i) {
        dimmed[i] =
            default_palette[i] > 16 ? static_cast<std::uint8_t>(default_palette[i] - 16) : 0;
    }
    return dimmed;
}

// Sixteen passes are enough for every byte: 255 loses 16 a pass, is down to 15 after fifteen
// passes and reaches 0 on the sixteenth. Sixteen uploads in successive retraces lie 15 apart from
// first to last.
TEST_F(Screens, TitleFadesToBlackInSixteenPassesOnceAKeyIsSeen) {
    keys_at(10, {W_MAKE});
    keys_at(11, {W_BREAK});  // released at once: the fade goes on regardless
    title_screen();
    ASSERT_EQ(uploads.size(), 16u);
    EXPECT_GE(uploads.front(), 10u);
    EXPECT_EQ(uploads.back() - uploads.front(), 15u) << "one upload per pass";
    EXPECT_TRUE(std::all_of(working_palette.begin(), working_palette.end(),
                            [](std::uint8_t v) { return v == 0; }));
    EXPECT_TRUE(dac_all_black());
    // The key comes at 10 and is already up when the fade ends, so sixteen passes and one spare
    // retrace bound the whole screen.
    EXPECT_LE(since_start(), 10u + 16u + 1u) << "the release wait ends at once";
    EXPECT_EQ(show_page, 18480) << "pages exchanged once: page B shows";
}

TEST_F(Screens, LevelScreenDimsOneStepAndLeavesTheFullPaletteBehindItsUpload) {
    keys_at(10, {W_MAKE});
    keys_at(20, {W_BREAK});
    level_screen();
    // One upload of the default palette before the wait, one of the dimmed one on the key.
    ASSERT_EQ(uploads.size(), 2u);
    EXPECT_GE(uploads.back(), 10u);
    EXPECT_EQ(working_palette, default_palette_dimmed_once());
    for (int i = 0; i < 256; ++i) {
        const auto rgb = pc.vga().dac_entry(i);
        for (int c = 0; c < 3; ++c) {
            // The DAC keeps six bits per channel and the palette in memory eight, so 255 reads
            // back as 63.
            ASSERT_EQ(rgb[c], working_palette[3 * i + c] >> 2) << "DAC entry " << i;
        }
    }
    EXPECT_GE(since_start(), 20u) << "returns only after the release";
}

// A key already down when a screen starts does not count until it repeats or another goes down.
// The card sees, in order: the Map Mask as index then value, and every pass the display start and
// panning after the retrace has ended, the palette (while fading) and the wait for the next one.
// Runs of input-status polls and of DAC data writes count as one access; the keyboard handler's
// own accesses are left out.
TEST_F(Screens, ScreensProgramTheCardInTheirOrder) {
    using Access = std::pair<std::uint16_t, bool>;  // port, is_write
    std::vector<Access> seen;
    pc.set_port_observer([&](std::uint16_t port, bool is_write) {
        if (port == 0x60 || port == 0x20) return;
        const Access access{port, is_write};
        const bool repeats = !seen.empty() && seen.back() == access;
        // The number of status polls depends on timing, so a run is folded into one entry to keep
        // the sequence comparable.
        if (repeats && (access == Access{0x3DA, false} || access == Access{0x3C9, true})) return;
        seen.push_back(access);
    });
    const Access status{0x3DA, false}, crtc{0x3D4, true}, attribute{0x3C0, true};
    const std::vector<Access> map_mask = {{0x3C4, true}, {0x3C5, true}};

    // Only plane 0 is enabled beforehand, so the 0xFF read back after the title must have been
    // written during it.
    pc.out(0x3C4, 0x02);
    pc.out(0x3C5, 0x01);
    seen.clear();
    keys_at(5, {W_MAKE});
    keys_at(6, {W_BREAK});
    title_screen();
    EXPECT_EQ(pc.vga().sequencer(2), 0xFF);
    const std::vector<Access> title_start = {map_mask[0], map_mask[1], status,    crtc,  crtc,
                                             status,      attribute,   attribute, status};
    ASSERT_GE(seen.size(), title_start.size());
    EXPECT_EQ(std::vector<Access>(seen.begin(), seen.begin() + 9), title_start);
    // The first write of the DAC index marks the first fading pass; the six accesses before it and
    // the three from it on make up that pass. The two size checks keep the iterator arithmetic
    // inside the log.
    const auto upload = std::find(seen.begin(), seen.end(), Access{0x3C8, true});
    ASSERT_GE(upload - seen.begin(), 6);
    ASSERT_GE(seen.end() - upload, 3);
    const std::vector<Access> fading_pass = {
        status, crtc, crtc, status, attribute, attribute, {0x3C8, true}, {0x3C9, true}, status};
    EXPECT_EQ(std::vector<Access>(upload - 6, upload + 3), fading_pass);

    seen.clear();
    keys_at(since_start() + 5, {W_MAKE});
    keys_at(since_start() + 6, {W_BREAK});
    level_screen();
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(std::vector<Access>(seen.begin(), seen.begin() + 2), map_mask);
}

TEST_F(Screens, KeyHeldAtEntryIsSeenOnlyAtItsRepeatOrANewKey) {
    struct Case {
        const char* what;
        void (*screen)();
        std::uint8_t arriving_make, arriving_break;
    };
    const Case cases[] = {
        {"title, repeat", title_screen, W_MAKE, W_BREAK},
        {"title, new key", title_screen, D_MAKE, D_BREAK},
        {"level, repeat", level_screen, W_MAKE, W_BREAK},
        {"level, new key", level_screen, D_MAKE, D_BREAK},
    };
    for (const Case& c : cases) {
        press_now({W_MAKE});
        ASSERT_EQ(any_key, 1) << c.what;
        const std::uint64_t start = since_start();
        keys_at(start + 30, {c.arriving_make});
        keys_at(start + 60, {c.arriving_break, W_BREAK});
        load_default_palette();
        uploads.clear();
        c.screen();
        // The screen can return with the last break byte still queued; it has to reach the handler
        // before move_up is checked and the next case starts.
        deliver_queued_keys();
        ASSERT_FALSE(uploads.empty()) << c.what;
        // The last upload is checked because the level screen makes its first one before it waits.
        // Had the held key counted, the title's sixteen-pass fade would have ended well before
        // retrace 30.
        EXPECT_GE(uploads.back(), start + 30) << c.what << ": the held key ended the screen";
        EXPECT_GE(since_start(), start + 60) << c.what;
        EXPECT_EQ(move_up, 0) << c.what;
    }
}

TEST_F(Screens, SpaceThatEndedAScreenIsNotLeftForPlay) {
    struct Case {
        const char* what;
        void (*screen)();
        int release_after;
    };
    // The fade takes sixteen passes, so a release 2 retraces after the key falls inside it and one
    // 40 after falls in the wait for release that follows.
    const Case cases[] = {
        {"title, released during the fade", title_screen, 2},
        {"title, released after the fade", title_screen, 40},
        {"level, released at once", level_screen, 1},
        {"level, released later", level_screen, 40},
    };
    for (const Case& c : cases) {
        const std::uint64_t start = since_start();
        keys_at(start + 5, {SPACE_MAKE});
        keys_at(start + 5 + c.release_after, {SPACE_BREAK});
        load_default_palette();
        c.screen();
        EXPECT_GE(since_start(), start + 5) << c.what;
        EXPECT_EQ(action_latch, 0) << c.what;
        EXPECT_EQ(any_key, 0) << c.what;
    }
}

// ESC is the only key sent to the title, so it both leaves running at 0 and starts the fade. The
// level screen gets no key until retrace 100 and must wait for it although running is 0.
TEST_F(Screens, EscOnTheTitleEndsNeitherTheTitleNorTheLevelScreenAfterIt) {
    keys_at(5, {ESC_MAKE});
    keys_at(6, {ESC_BREAK});
    title_screen();
    EXPECT_EQ(running, 0);
    EXPECT_TRUE(dac_all_black()) << "the title still fades to black";
    keys_at(100, {D_MAKE});
    keys_at(101, {D_BREAK});
    level_screen();
    EXPECT_GE(since_start(), 100u) << "the level screen still waits for its key";
    EXPECT_EQ(running, 0);
}

TEST_F(Screens, LevelScreenShowsTheCaptionOverTheNextLevelNumber) {
    struct Case {
        std::uint8_t level;
        std::vector<std::uint8_t> digit_tiles;
    };
    // The number shown is level_number plus one, and digit d is sheet tile 208 + d. 255 must give
    // 256, so the sum cannot be cut to eight bits.
    const Case cases[] = {
        {0, {208, 209}},         // "01"
        {9, {209, 208}},         // "10"
        {100, {209, 208, 209}},  // "101"
        {255, {210, 213, 214}},  // "256"
    };
    const std::uint8_t caption_tiles[] = {235, 228, 245, 228, 235};  // L E V E L
    build_glyph_map();
    for (const Case& c : cases) {
        level_number = c.level;
        // Both pages start out in a colour the model does not expect as background, so an area the
        // screen fails to clear shows up as a difference.
        fill_vram(PAGE_A_OFFSET, PAGE_BYTES, 0x44);
        fill_vram(PAGE_B_OFFSET, PAGE_BYTES, 0x44);
        const std::uint64_t start = since_start();
        keys_at(start + 3, {D_MAKE});
        keys_at(start + 4, {D_BREAK});
        level_screen();
        PictureModel expected(PAGE_ROWS, 0);
        for (int i = 0; i < 5; ++i) expected.draw_tile(128 + 12 * i, 64, caption_tiles[i]);
        for (std::size_t i = 0; i < c.digit_tiles.size(); ++i) {
            ASSERT_TRUE(screens_test::tile_has_pixels(c.digit_tiles[i]));
            // Digits start at x 147 whatever their number, so a longer number grows to the right.
            expected.draw_tile(147 + 12 * static_cast<int>(i), 80, c.digit_tiles[i]);
        }
        const std::string level = std::to_string(c.level);
        EXPECT_EQ(differences(show_page, expected), "") << "level_number " << level;
        PictureModel cleared(PAGE_ROWS, 0);
        EXPECT_EQ(differences(draw_page, cleared), "") << "level_number " << level;
        EXPECT_EQ(display_start, show_page) << "shown without panning";
    }
}

}  // namespace
