// The window's sign that it is recording a clip: a red dot and REC in the top right corner. It is
// drawn on the picture the window shows, after the clip has taken its own copy, so it is never
// in the clip.
#pragma once

#include "platform/frame.h"

namespace host {

platform::Frame with_recording_mark(const platform::Frame& frame);

}  // namespace host
