// The five speaker tone sequences: one 16-bit entry per frame, ended by SEQ_END.
#pragma once

#include <array>
#include <cstdint>

namespace vosk {

constexpr std::int16_t SEQ_END = 0;
constexpr std::int16_t SEQ_HOLD = -1;
constexpr std::int16_t SEQ_SILENCE = -2;

extern const std::array<std::int16_t, 5> seq_caught;
extern const std::array<std::int16_t, 6> seq_pickup;
extern const std::array<std::int16_t, 41> seq_level_clear;
extern const std::array<std::int16_t, 28> seq_all_items;
extern const std::array<std::int16_t, 4> seq_marker;

}  // namespace vosk
