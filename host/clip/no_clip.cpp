// Clips in a build made without FFmpeg: one line saying so, and the exit of a bad command line.
#include "host/base/errors.h"
#include "host/clip/clip_sink.h"

namespace host {

std::unique_ptr<ClipSink> open_clip(const ClipRequest&) {
    throw UsageError("this mrvosk was built without video support");
}

bool has_video_support() {
    return false;
}

}  // namespace host
