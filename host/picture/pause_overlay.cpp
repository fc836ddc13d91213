/*
 * Copies the frame, dims the whole copy, then writes two centred lines over it, so the lettering
 * itself keeps full brightness.
 */
#include "host/picture/pause_overlay.h"

#include "host/picture/host_text.h"

namespace host {

platform::Frame paused_picture(const platform::Frame& frame) {
    platform::Frame picture = frame;
    // Two fifths of each component.
    dim_rect(picture, 0, 0, platform::Frame::kWidth, platform::Frame::kHeight, 2, 5);
    write_centred(picture, "PAUSED", 70, 4);
    write_centred(picture, "PRESS PAUSE TO PLAY ON", 118, 1);
    return picture;
}

}  // namespace host
