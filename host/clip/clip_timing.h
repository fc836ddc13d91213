// A clip's clock: every retrace is one frame, at the display's exact rate, and the sound's
// samples are on the same time line, counted from the clip's first frame.
#pragma once

#include <cstdint>
#include <numeric>

#include "host/sound/speaker_synth.h"
#include "platform/display_timeline.h"

namespace host::clip_timing {

// 25,175,000 / 359,200 = 125,875 / 1,796 frames a second (about 70.086).
inline constexpr std::uint64_t kRateDivisor =
    std::gcd(platform::timeline::kDotClockHz, platform::timeline::kDotsPerFrame);
inline constexpr int kFrameRateNumerator =
    static_cast<int>(platform::timeline::kDotClockHz / kRateDivisor);
inline constexpr int kFrameRateDenominator =
    static_cast<int>(platform::timeline::kDotsPerFrame / kRateDivisor);

// 320 x 200 shown at 4:3: each pixel is 5/6 as wide as it is tall (1.2 times as tall).
inline constexpr int kPixelAspectWidth = 5;
inline constexpr int kPixelAspectHeight = 6;

inline constexpr int kSampleRate = static_cast<int>(SpeakerSynth::kSampleRate);

}  // namespace host::clip_timing
