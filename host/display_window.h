// The SDL window that shows the emulated display: the frame enlarged on the CPU to the picture
// area (see picture_scaler.h, picture_fit.h) and copied 1:1 to the drawable, which is counted in
// real pixels so the picture is sharp on HiDPI screens too.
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
    bool prepare_texture(const PictureRect& area);
    void draw(const platform::Frame& frame);

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* picture_ = nullptr;  // the picture area's size
    PictureRect picture_area_{};
    PictureScaler scaler_;
    platform::Frame shown_{};
    bool dirty_ = true;
};

}  // namespace host
