// The PC speaker through PIT channel 2, and the one sound sequence that may be playing.
#pragma once

#include <cstdint>

#include "base/state_list.h"
#include "data/sequences.h"
#include "devices/state.h"

namespace vosk {

// sound_seq is the entry the next sound_step plays, or null. The keyboard interrupt may replace it
// at any moment. It points into one of these, by their names.
inline constexpr PointerTable<const std::int16_t, 5> sound_sequences{{{
    {"seq_caught", seq_caught},
    {"seq_pickup", seq_pickup},
    {"seq_level_clear", seq_level_clear},
    {"seq_all_items", seq_all_items},
    {"seq_marker", seq_marker},
}}};

void speaker_tone(std::int16_t frequency);
void speaker_off();
void sound_step();

// For the trace: the playing sequence's name and the index of its next entry, or null / -1.
const char* sound_seq_name();
int sound_seq_index();

}  // namespace vosk
