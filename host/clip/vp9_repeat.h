// A repeated VP9 picture: a frame header with show_existing_frame set shows a reference slot's
// picture again and changes nothing else, one byte. The encoder's last picture is in the slots
// its own frame header refreshed (a key frame refreshes all eight); a picture kept hidden, a
// superframe (a hidden picture packed with a shown one) or one that refreshed no slot leaves no
// slot known, and the encoder codes the frame.
#pragma once

#include <optional>

#include "host/clip/picture_repeater.h"

namespace host {

class Vp9Repeater final : public PictureRepeater {
  public:
    void saw(std::span<const std::uint8_t> packet) override;
    std::vector<std::uint8_t> repeat() override;

  private:
    std::optional<int> slot_;  // a reference slot that holds the last picture shown
    int profile_ = 0;
};

}  // namespace host
