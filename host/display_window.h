// The SDL window that shows the emulated display: the frame enlarged on the CPU to the picture
// area (see picture_scaler.h, picture_fit.h) right in the window's framebuffer, which is counted
// in real pixels so the picture is sharp on HiDPI screens too.
#pragma once

#include <SDL.h>

#include <optional>
#include <string>
#include <vector>

#include "host/picture_fit.h"
#include "host/picture_scaler.h"
#include "platform/frame.h"

namespace host {

class DisplayWindow {
  public:
    // Throws RunError when no window can be opened. Without a scale the window is made as large
    // as comfortably fits the screen, at most three times 320 x 240.
    DisplayWindow(std::optional<int> scale, bool fullscreen);
    ~DisplayWindow();
    DisplayWindow(const DisplayWindow&) = delete;
    DisplayWindow& operator=(const DisplayWindow&) = delete;

    // Shows the frame; skips the work when neither the frame nor the window changed.
    void show(const platform::Frame& frame);
    // The window was exposed or resized: draw again at the next show.
    void invalidate() { dirty_ = true; }
    void toggle_fullscreen();

  private:
    void release();
    void draw(const platform::Frame& frame, bool whole_window);

    SDL_Window* window_ = nullptr;
    PictureScaler scaler_;
    std::vector<std::uint32_t> staging_;  // for framebuffers of another pixel format
    platform::Frame shown_{};
    bool dirty_ = true;
};

}  // namespace host
