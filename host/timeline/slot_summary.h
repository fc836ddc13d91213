// What a player is told of a quick-save slot's state, in the words the window's note and the
// page's list of slots share: its play time and its level.
#pragma once

#include <cstdint>
#include <string>

namespace host {

// Minutes and seconds of play from power-on to the retrace (70.086 a second): "3:07".
std::string play_time(std::uint64_t retrace);

// "LEVEL 03": the game counts its levels from 0 and shows them from 1.
std::string level_name(std::uint8_t level_number);

}  // namespace host
