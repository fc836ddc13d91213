// A picture shown again, written without the encoder. The game shows each of its pictures for two
// retraces or more, and a clip has a frame for every retrace; an encoder takes about as long to
// find that a frame is the one before as to code a new one. Both of the clips' codecs can say
// "the picture before, once more" in a few bytes we write ourselves: H.264 as a P picture whose
// every macroblock is skipped (h264_repeat.h), VP9 in its frame header (vp9_repeat.h).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace host {

class PictureRepeater {
  public:
    virtual ~PictureRepeater() = default;
    // The encoder's global header and each packet it gives (one picture), in order.
    virtual void saw(std::span<const std::uint8_t> packet) = 0;
    // The packet of a picture that repeats the last one, or nothing where the stream cannot take
    // one here (the caller then hands the frame to the encoder). The caller writes it as the
    // next picture, right after the encoder's latest.
    virtual std::vector<std::uint8_t> repeat() = 0;
};

}  // namespace host
