// The PC speaker through PIT channel 2, and the one sound sequence that may be playing.
#pragma once

#include <cstdint>

namespace vosk {

// The entry the next sound_step plays, or null. The keyboard interrupt may replace it at any
// moment.
extern const std::int16_t* sound_seq;

void speaker_tone(std::int16_t frequency);
void speaker_off();
void sound_step();

// For the trace: the playing sequence's name and the index of its next entry, or null / -1.
const char* sound_seq_name();
int sound_seq_index();

}  // namespace vosk
