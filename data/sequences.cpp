/*
 * Tone data that sound_step reads through sound_seq, one entry per call: a positive entry is a
 * frequency in Hz, SEQ_HOLD leaves the speaker as it is, and SEQ_SILENCE turns it off. SEQ_END
 * turns it off too and clears the pointer; playback has no other stop, so each array must finish
 * with it.
 */
#include "data/sequences.h"

namespace vosk {

// clang-format off
const std::array<std::int16_t, 5> seq_caught = {50, 100, 150, 200, SEQ_END};
const std::array<std::int16_t, 6> seq_pickup = {500, 550, 600, 650, 700, SEQ_END};
// Three double beeps with 14 frames of silence between them.
const std::array<std::int16_t, 41> seq_level_clear = {
    400, SEQ_HOLD, 200, SEQ_HOLD, SEQ_SILENCE,
    SEQ_HOLD, SEQ_HOLD, SEQ_HOLD, SEQ_HOLD, SEQ_HOLD, SEQ_HOLD, SEQ_HOLD,
    SEQ_HOLD, SEQ_HOLD, SEQ_HOLD, SEQ_HOLD, SEQ_HOLD, SEQ_HOLD,
    400, SEQ_HOLD, 200, SEQ_HOLD, SEQ_SILENCE,
    SEQ_HOLD, SEQ_HOLD, SEQ_HOLD, SEQ_HOLD, SEQ_HOLD, SEQ_HOLD, SEQ_HOLD,
    SEQ_HOLD, SEQ_HOLD, SEQ_HOLD, SEQ_HOLD, SEQ_HOLD, SEQ_HOLD,
    400, SEQ_HOLD, 200, SEQ_HOLD, SEQ_END};
// Three rising notes of nine frames each.
const std::array<std::int16_t, 28> seq_all_items = {
    800, SEQ_HOLD, SEQ_HOLD, SEQ_HOLD, SEQ_HOLD, SEQ_HOLD, SEQ_HOLD, SEQ_HOLD, SEQ_HOLD,
    900, SEQ_HOLD, SEQ_HOLD, SEQ_HOLD, SEQ_HOLD, SEQ_HOLD, SEQ_HOLD, SEQ_HOLD, SEQ_HOLD,
    1000, SEQ_HOLD, SEQ_HOLD, SEQ_HOLD, SEQ_HOLD, SEQ_HOLD, SEQ_HOLD, SEQ_HOLD, SEQ_HOLD,
    SEQ_END};
// 400 Hz sounds for one step and 100 Hz for two, as the hold keeps the last tone; the fourth step
// ends it.
const std::array<std::int16_t, 4> seq_marker = {400, 100, SEQ_HOLD, SEQ_END};
// clang-format on

}  // namespace vosk
