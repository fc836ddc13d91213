// What the window shows while the game is paused: the last frame, dimmed, with PAUSED across it.
// The host draws it on a copy; the machine's own picture is left as it was.
#pragma once

#include "platform/frame.h"

namespace host {

platform::Frame paused_picture(const platform::Frame& frame);

}  // namespace host
