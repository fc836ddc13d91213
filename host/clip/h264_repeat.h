// A repeated H.264 picture (picture_repeater.h). x264 takes as long to find that a lossless frame
// is the one before as to code a new one (it tries every macroblock afresh). A P picture whose
// every macroblock is skipped copies the picture before it exactly, and it is a few
// bytes we can write ourselves: the slice header x264 would write, with nal_ref_idc 0, so that
// the decoder keeps it as no reference and the encoder's next picture follows on as if it had
// never been there.
//
// It is written only for the streams it fits: CAVLC (one run of skipped macroblocks is the whole
// slice), one slice group, no weighted prediction, no redundant pictures, frames only, and the
// picture order given by frame_num (type 2), where two pictures kept as no reference must not
// follow each other. For anything else it declines, and the encoder codes the frame.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "host/clip/picture_repeater.h"

namespace host {

class H264Repeater final : public PictureRepeater {
  public:
    // The encoder's global header and each packet it gives (one picture), in order, as Annex B
    // NAL units: the parameter sets are read from them, and the last picture's frame_num.
    void saw(std::span<const std::uint8_t> annex_b) override;
    // The NAL unit (with its start code) of a picture that repeats the last one, or nothing when
    // the stream is not one this fits or the last picture was itself a repeat. The caller writes
    // it as the next picture.
    std::vector<std::uint8_t> repeat() override;

  private:
    struct Sequence {
        int log2_max_frame_num = 0;
        int macroblocks = 0;
        bool fits = false;
    };
    struct Picture {
        int pps_id = 0;
        bool deblocking_control = false;
        bool fits = false;
    };
    void read_sequence(std::span<const std::uint8_t> rbsp);
    void read_picture(std::span<const std::uint8_t> rbsp);
    void read_slice(int nal_ref_idc, std::span<const std::uint8_t> rbsp);

    std::optional<Sequence> sequence_;
    std::optional<Picture> picture_;
    std::optional<int> last_reference_frame_num_;
    bool last_was_reference_ = false;
};

// The payload of a NAL unit with its emulation prevention bytes taken out, and put back in.
std::vector<std::uint8_t> h264_unescape(std::span<const std::uint8_t> payload);
std::vector<std::uint8_t> h264_escape(std::span<const std::uint8_t> rbsp);

}  // namespace host
