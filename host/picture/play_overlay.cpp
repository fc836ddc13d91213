#include "host/picture/play_overlay.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "host/picture/host_text.h"
#include "host/picture/timeline_overlay.h"

namespace host {
namespace {

constexpr int kWidth = platform::Frame::kWidth;
constexpr int kMargin = 3;
// The status bar's rows: the counter sits in them, the key caps just above.
constexpr int kStatusBarRows = 12;
constexpr int kCapHeight = 11;
constexpr std::uint32_t kLit = platform::Frame::pack(230, 190, 60);

// One key the game reads, at its place in the block of caps (pixels from the block's top left).
struct KeyCap {
    std::string_view label;
    std::uint8_t prefix;  // 0xE0 for the arrow block, 0 for none
    std::uint8_t code;    // the make code
    int left, top, width;
};

// The sound keys and Esc over the walking keys and the arrow block, the speed key, Space and N
// below: the left hand's keys on the left, the right hand's on the right.
constexpr std::array kCaps = {
    KeyCap{"1", 0, 0x02, 0, 0, 11},         KeyCap{"2", 0, 0x03, 12, 0, 11},
    KeyCap{"3", 0, 0x04, 24, 0, 11},        KeyCap{"4", 0, 0x05, 36, 0, 11},
    KeyCap{"5", 0, 0x06, 48, 0, 11},        KeyCap{"ESC", 0, 0x01, 66, 0, 23},
    KeyCap{"W", 0, 0x11, 12, 12, 11},       KeyCap{"\x18", 0xE0, 0x48, 66, 12, 11},
    KeyCap{"A", 0, 0x1E, 0, 24, 11},        KeyCap{"S", 0, 0x1F, 12, 24, 11},
    KeyCap{"D", 0, 0x20, 24, 24, 11},       KeyCap{"\x1B", 0xE0, 0x4B, 54, 24, 11},
    KeyCap{"\x19", 0xE0, 0x50, 66, 24, 11}, KeyCap{"\x1A", 0xE0, 0x4D, 78, 24, 11},
    KeyCap{"SHIFT", 0, 0x2A, 0, 36, 35},    KeyCap{"SPACE", 0, 0x39, 36, 36, 35},
    KeyCap{"N", 0, 0x31, 78, 36, 11},
};
constexpr int kBlockWidth = 89;
constexpr int kBlockHeight = 36 + kCapHeight;

bool is_down(const KeyCap& cap, std::span<const std::vector<std::uint8_t>> keys_down) {
    return std::any_of(keys_down.begin(), keys_down.end(), [&](const auto& make) {
        return cap.prefix != 0 ? make.size() == 2 && make[0] == cap.prefix && make[1] == cap.code
                               : make.size() == 1 && make[0] == cap.code;
    });
}

// A key up is a darkened square the picture shows through, a key down a lit one.
void draw_cap(platform::Frame& frame, const KeyCap& cap, int left, int top, bool down) {
    const int x = left + cap.left;
    const int y = top + cap.top;
    if (down) {
        fill_rect(frame, x, y, cap.width, kCapHeight, kLit);
    } else {
        dim_rect(frame, x, y, cap.width, kCapHeight, 1, 3);
    }
    const int text_left = x + (cap.width - text_width(cap.label, 1)) / 2;
    write_text(frame, cap.label, text_left, y + 2, 1);
}

}  // namespace

std::string frame_counter_text(const PlayFacts& facts) {
    std::string text = "R " + std::to_string(facts.retrace) + "  ";
    if (facts.shown != facts.retrace) text += "SHOWN " + std::to_string(facts.shown) + "  ";
    return text + retrace_clock(facts.retrace);
}

// The counter is right-aligned in the status bar, clear of the item icons on its left; with the
// timeline's bar over the status bar, both go up above it.
void draw_play_overlay(platform::Frame& frame, const PlayFacts& facts) {
    const std::string counter = frame_counter_text(facts);
    const int counter_width = text_width(counter, 1);
    const int counter_top = facts.bottom - kStatusBarRows;
    dim_rect(frame, kWidth - kMargin - counter_width - 3, counter_top, counter_width + 5,
             kStatusBarRows, 1, 3);
    write_text(frame, counter, kWidth - kMargin - counter_width, counter_top + 2, 1);

    const int left = kWidth - kMargin - kBlockWidth;
    const int top = counter_top - 1 - kBlockHeight;
    for (const KeyCap& cap : kCaps) draw_cap(frame, cap, left, top, is_down(cap, facts.keys_down));
}

}  // namespace host
