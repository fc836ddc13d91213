#include "host/clip/vp9_repeat.h"

namespace host {
namespace {

constexpr int kFrameMarker = 2;
constexpr int kSlots = 8;

// The uncompressed header's first fields, most significant bit first.
class HeaderBits {
  public:
    explicit HeaderBits(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    int bits(int count) {
        int value = 0;
        for (int i = 0; i < count; ++i, ++at_) {
            const bool past = at_ / 8 >= bytes_.size();
            value = value << 1 | (past ? 0 : bytes_[at_ / 8] >> (7 - at_ % 8) & 1);
            ok = ok && !past;
        }
        return value;
    }
    bool ok = true;

  private:
    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
};

}  // namespace

void Vp9Repeater::saw(std::span<const std::uint8_t> packet) {
    slot_.reset();
    // A superframe ends in its index's marker byte, 110xxxxx.
    if (packet.empty() || (packet.back() & 0xE0) == 0xC0) return;
    HeaderBits in(packet);
    if (in.bits(2) != kFrameMarker) return;
    const int low = in.bits(1);
    profile_ = in.bits(1) << 1 | low;
    if (profile_ == 3) return;  // a reserved bit more; not written here
    if (in.bits(1)) {           // show_existing_frame: the slot shown is the last picture
        const int slot = in.bits(3);
        if (in.ok) slot_ = slot;
        return;
    }
    const bool key_frame = in.bits(1) == 0;
    const bool shown = in.bits(1) != 0;
    const bool error_resilient = in.bits(1) != 0;
    if (!shown) return;
    if (key_frame) {
        if (in.ok) slot_ = 0;
        return;
    }
    // A shown inter frame is never intra_only; then reset_frame_context, refresh_frame_flags.
    if (!error_resilient) in.bits(2);
    const int refresh = in.bits(kSlots);
    if (!in.ok) return;
    for (int slot = 0; slot < kSlots; ++slot) {
        if (refresh >> slot & 1) {
            slot_ = slot;
            return;
        }
    }
}

std::vector<std::uint8_t> Vp9Repeater::repeat() {
    if (!slot_) return {};
    // frame_marker, profile_low_bit, profile_high_bit, show_existing_frame, frame_to_show_map_idx.
    return {static_cast<std::uint8_t>(kFrameMarker << 6 | (profile_ & 1) << 5 |
                                      (profile_ >> 1) << 4 | 1 << 3 | *slot_)};
}

}  // namespace host
