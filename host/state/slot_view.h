// What a player choosing a quick-save slot is shown of it: a small picture of the frame at the
// save and the level it was on. The picture keeps every fourth pixel of every fourth row, as
// indices into the colours it uses: the frame came through a 256-colour DAC, so there are never
// more than 256 of them, and the thumbnail is exact at under 5 KB.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/frame.h"

namespace host {

struct SlotView {
    static constexpr int kStep = 4;
    static constexpr int kWidth = platform::Frame::kWidth / kStep;    // 80
    static constexpr int kHeight = platform::Frame::kHeight / kStep;  // 50
    static constexpr std::size_t kMostColours = 256;

    std::uint8_t level_number = 0;       // as the game counts (shown one higher)
    std::vector<std::uint32_t> colours;  // 0xFFRRGGBB, 1..256 of them
    std::vector<std::uint8_t> pixels;    // kWidth * kHeight indices into colours
    bool operator==(const SlotView&) const = default;

    std::uint32_t pixel(int x, int y) const { return colours[pixels[y * kWidth + x]]; }
};

// The frame's pixels the thumbnail keeps, row by row: cheap enough to take of every frame shown.
using ThumbnailSamples = std::array<std::uint32_t, SlotView::kWidth * SlotView::kHeight>;
ThumbnailSamples sample_thumbnail(const platform::Frame& frame);

SlotView make_slot_view(const ThumbnailSamples& samples, std::uint8_t level_number);
inline SlotView make_slot_view(const platform::Frame& frame, std::uint8_t level_number) {
    return make_slot_view(sample_thumbnail(frame), level_number);
}

// The level the game variables of a state's start point stand at; nullopt when the bytes are
// not this game's variables.
std::optional<std::uint8_t> level_number_of(std::span<const std::uint8_t> game_variables);

}  // namespace host
