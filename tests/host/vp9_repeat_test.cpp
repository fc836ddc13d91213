// A repeated VP9 picture is one frame header naming the slot the last picture shown is in.
#include "host/clip/vp9_repeat.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Case {
    std::string name;
    Bytes packet;  // the first bytes of a frame, as the encoder gives it
    std::optional<std::uint8_t> repeat;
};

TEST(Vp9Repeat, ShowsTheSlotTheLastPictureWasKeptIn) {
    // 10 profile(2 bits) show_existing(1) ...; an inter frame: type 1, shown 1, error resilient
    // 0, reset_frame_context 00, then refresh_frame_flags.
    const std::vector<Case> cases = {
        {"a key frame refreshes every slot", {0x82, 0x49, 0x83, 0x42, 0x00}, 0x88},
        {"an inter frame that refreshes slot 0", {0x86, 0x00, 0x40, 0x11}, 0x88},
        {"an inter frame that refreshes slots 2 and 5", {0x86, 0x09, 0x00, 0x11}, 0x8A},
        {"error resilient, slot 1", {0x87, 0x02, 0x11}, 0x89},
        {"refreshing no slot", {0x86, 0x00, 0x00, 0x11}, std::nullopt},
        {"a hidden picture", {0x84, 0x00, 0x40, 0x11}, std::nullopt},
        {"a superframe", {0x86, 0x00, 0x40, 0x11, 0xC1}, std::nullopt},
        {"profile 1, slot 0", {0xA6, 0x00, 0x40, 0x11}, 0xA8},
        {"profile 3", {0xB6, 0x00, 0x40, 0x11}, std::nullopt},
        {"no frame marker", {0x46, 0x00, 0x40, 0x11}, std::nullopt},
        {"the encoder's own repeat of slot 6", {0x8E}, 0x8E},
    };
    for (const Case& c : cases) {
        host::Vp9Repeater repeater;
        repeater.saw(Bytes{0x82, 0x49, 0x83, 0x42, 0x00});  // a key frame before
        repeater.saw(c.packet);
        const Bytes made = repeater.repeat();
        if (c.repeat) {
            EXPECT_EQ(made, Bytes{*c.repeat}) << c.name;
            EXPECT_EQ(repeater.repeat(), made) << c.name << ": the same again";
        } else {
            EXPECT_TRUE(made.empty()) << c.name;
        }
    }
    EXPECT_TRUE(host::Vp9Repeater().repeat().empty()) << "no picture yet";
}

}  // namespace
