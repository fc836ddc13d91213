#include "host/picture/picture_fit.h"

#include <algorithm>

namespace host {
namespace {

constexpr int kAspectWidth = 320;
constexpr int kAspectHeight = 240;
// A whole multiple is taken when it fills at least this share of the largest 4:3 area's width.
constexpr double kWholeMultipleShare = 0.85;

}  // namespace

PictureRect fit_picture(int drawable_width, int drawable_height) {
    const int w = std::max(drawable_width, 1);
    const int h = std::max(drawable_height, 1);
    // The largest 4:3 area.
    int width = std::min(w, h * 4 / 3);
    int height = width * 3 / 4;
    const int multiple = std::min(w / kAspectWidth, h / kAspectHeight);
    if (multiple >= 1 && multiple * kAspectWidth >= kWholeMultipleShare * width) {
        width = multiple * kAspectWidth;
        height = multiple * kAspectHeight;
    }
    width = std::max(width, 1);
    height = std::max(height, 1);
    return {(w - width) / 2, (h - height) / 2, width, height};
}

}  // namespace host
