// Saving a displayed frame as a 320 x 200 RGB PNG.
#pragma once

#include <string>

#include "platform/frame.h"

namespace host {

// Throws RunError naming the file when it cannot be written.
void save_frame_png(const platform::Frame& frame, const std::string& path);

}  // namespace host
