// The initial contents of the map: the title picture in its top-left 21 x 13 cells, plain floor
// elsewhere. A constant expression, so the map can start out as a copy of it with no start-up code.
#pragma once

#include <array>
#include <cstdint>

namespace vosk {

// PLACEHOLDER until the title art lands: plain floor everywhere.
inline constexpr std::array<std::uint8_t, 4096> title_picture = [] {
    std::array<std::uint8_t, 4096> map{};
    map.fill(122);
    return map;
}();

}  // namespace vosk
