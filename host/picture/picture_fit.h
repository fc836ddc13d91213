// Where the 320 x 200 picture goes in a window: a CRT shows it at 4:3, so every pixel is 1.2
// times as tall as it is wide. Whole multiples of 320 x 240 keep every pixel the same size; we use
// the largest that fits unless it wastes much of the window, and letterbox the rest.
#pragma once

namespace host {

struct PictureRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const PictureRect&) const = default;
};

// The 4:3 picture area inside a drawable of the given size in pixels, centred.
PictureRect fit_picture(int drawable_width, int drawable_height);

}  // namespace host
