// The player's own view of the play, shown only when asked for: a frame counter (the retrace,
// and with run-ahead the retrace whose frame is shown, and the play time) in the empty right
// half of the status bar, and the game's keys as small key caps in the corner above it, lit
// while they are down in the game, as TAS tools show them. Drawn on a copy of the picture the
// player is shown, after a clip has taken its own; the machine's picture stays as it was.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/frame.h"

namespace host {

struct PlayFacts {
    std::uint64_t retrace = 0;  // of the timeline being played (while rewinding, the one shown)
    std::uint64_t shown = 0;    // whose frame the picture is: further on with run-ahead
    // The makes (0xE0 and the code, or the code alone) of the keys down in the game.
    std::span<const std::vector<std::uint8_t>> keys_down = {};
    // The rows from here down are taken (the timeline's bar): the overlay stays above them.
    int bottom = platform::Frame::kHeight;
};

// "R 1234  0:17", or "R 1234  SHOWN 1236  0:17" when the picture is another retrace's.
std::string frame_counter_text(const PlayFacts& facts);
void draw_play_overlay(platform::Frame& frame, const PlayFacts& facts);

}  // namespace host
