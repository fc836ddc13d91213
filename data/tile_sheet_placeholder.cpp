// PLACEHOLDER until the generated tile sheet lands: every pixel transparent.
#include "data/tile_sheet.h"

namespace vosk {

const std::array<std::uint8_t, 256 * TILE_BYTES> tile_sheet = [] {
    std::array<std::uint8_t, 256 * TILE_BYTES> sheet{};
    sheet.fill(TRANSPARENT);
    return sheet;
}();

}  // namespace vosk
