// Where a run's clip goes: every shown frame, one per retrace, and the speaker's sound beside it.
// The session hands them over as they come; a clip library behind this (FFmpeg, or none in a
// build without it) turns them into a video file.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/frame.h"

namespace host {

class ClipSink {
  public:
    virtual ~ClipSink() = default;
    // The frame shown from this retrace on. The clip's time starts at the first frame.
    virtual void add_frame(const platform::Frame& frame) = 0;
    // 48 kHz mono samples, in order, from power-on or the start point on. Samples that stand for
    // times before the first frame are not in the clip (the sound starts with the picture).
    virtual void add_samples(std::span<const std::int16_t> samples) = 0;
    // Ends the clip and puts the whole file in place. Throws RunError "cannot write 'PATH':
    // reason" if any of it failed, leaving whatever the path held before as it was. A clip
    // destroyed without finish() leaves nothing behind.
    virtual void finish() = 0;
};

// How a clip is made: the file, and the whole-pixel enlargement before encoding.
struct ClipRequest {
    std::string path;
    int scale = 1;
};

// Opens a clip for writing (a temporary beside `path`, renamed into place by finish()). The
// container and codecs come from the extension: .mkv lossless, .mp4 H.264 and AAC, .webm VP9 and
// Opus. Throws UsageError for an extension it does not know or a build without video support,
// RunError when the file cannot be created.
std::unique_ptr<ClipSink> open_clip(const ClipRequest& request);

// "this mrvosk was built without video support", in a build without FFmpeg.
bool has_video_support();

}  // namespace host
