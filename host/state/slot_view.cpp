/*
 * Makes a slot's picture in two steps: a frame is thinned out to its samples, and these become a
 * list of colours with one index for each pixel.
 */
#include "host/state/slot_view.h"

#include <algorithm>

namespace host {

ThumbnailSamples sample_thumbnail(const platform::Frame& frame) {
    ThumbnailSamples samples{};
    for (int y = 0; y < SlotView::kHeight; ++y) {
        for (int x = 0; x < SlotView::kWidth; ++x) {
            // Thumbnail pixel (1, 1) is sample 81 and comes from (4, 4) in the frame.
            samples[y * SlotView::kWidth + x] =
                frame.pixel(x * SlotView::kStep, y * SlotView::kStep);
        }
    }
    return samples;
}

SlotView make_slot_view(const ThumbnailSamples& samples, std::uint8_t level_number) {
    SlotView view{level_number, {}, {}};
    view.pixels.reserve(samples.size());
    for (const std::uint32_t colour : samples) {
        // Colours are numbered as they first appear: A, B, A gives the indices 0, 1, 0.
        auto known = std::find(view.colours.begin(), view.colours.end(), colour);
        if (known == view.colours.end()) {
            // A frame shows at most the DAC's 256 colours; a stranger one takes the first.
            if (view.colours.size() == SlotView::kMostColours) {
                known = view.colours.begin();
            } else {
                known = view.colours.insert(view.colours.end(), colour);
            }
        }
        view.pixels.push_back(static_cast<std::uint8_t>(known - view.colours.begin()));
    }
    return view;
}

}  // namespace host
