// The SDL window that shows the emulated display: the frame enlarged on the CPU to the picture
// area (see picture_scaler.h, picture_fit.h) right in the window's framebuffer, which is counted
// in real pixels so the picture is sharp on HiDPI screens too.
#pragma once

#include <SDL.h>

#include <optional>
#include <string>
#include <vector>

#include "host/base/settings.h"
#include "host/picture/picture_fit.h"
#include "host/picture/picture_scaler.h"
#include "platform/frame.h"

namespace host {

class DisplayWindow {
  public:
    // Throws RunError when no window can be opened. Without a size the window is made as large
    // as comfortably fits the screen, at most three times 320 x 240; without a place (or one no
    // screen shows any more) it is centred.
    explicit DisplayWindow(const WindowSettings& settings);
    ~DisplayWindow();
    DisplayWindow(const DisplayWindow&) = delete;
    DisplayWindow& operator=(const DisplayWindow&) = delete;

    // Shows the frame; skips the work when neither the frame nor the window changed, and draws
    // only the rows the frame says are new when it is the next version of the one shown.
    void show(const platform::Frame& frame);
    // The window was exposed or resized: draw again at the next show.
    void invalidate() { dirty_ = true; }
    void toggle_fullscreen();
    // The window's size and place out of fullscreen, and whether it is fullscreen now.
    WindowSettings placement();

  private:
    void release();
    void draw(const platform::Frame& frame, bool whole_window,
              const PictureScaler::RowMask* changed);

    void remember_windowed_placement();

    SDL_Window* window_ = nullptr;
    WindowSettings windowed_;  // the last size and place out of fullscreen
    PictureScaler scaler_;
    std::vector<std::uint32_t> staging_;      // for framebuffers of another pixel format
    const platform::Frame* shown_ = nullptr;  // and its version then
    std::uint64_t shown_version_ = 0;
    bool dirty_ = true;
};

}  // namespace host
