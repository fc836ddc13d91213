// Every variable of the screens, once: the glyph map of the level screen's text (how the list
// works: base/state_list.h).
#pragma once

#include <array>
#include <cstdint>

#include "base/state_list.h"

namespace vosk {

// For each character code its sheet tile plus 1, or 0 for no glyph.
using GlyphMap = std::array<std::uint8_t, 256>;

}  // namespace vosk

// clang-format off
#define VOSK_SCREENS_STATE(VALUE, POINTER)                                                       \
    VALUE(glyph_map, GlyphMap, {})
// clang-format on

namespace vosk {

VOSK_SCREENS_STATE(VOSK_DECLARE_VALUE, VOSK_DECLARE_POINTER)

}  // namespace vosk
