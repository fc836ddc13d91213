#include "host/clip/h264_repeat.h"

#include <algorithm>

namespace host {
namespace {

constexpr int kSliceNonIdr = 1;
constexpr int kSliceIdr = 5;
constexpr int kSequenceParameterSet = 7;
constexpr int kPictureParameterSet = 8;
constexpr int kSliceTypeAllP = 5;  // P, and so is every slice of the picture
// A slice header's fields come first; the rest of a slice is not read.
constexpr std::size_t kSliceHeaderBytes = 48;

// Exp-Golomb and fixed-width fields, most significant bit first. Reading past the end leaves
// `ok` false (and gives zeros), so a stream we cannot follow is simply not repeated in.
class BitReader {
  public:
    explicit BitReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    std::uint32_t bits(int count) {
        std::uint32_t value = 0;
        for (int i = 0; i < count; ++i) value = value << 1 | bit();
        return value;
    }
    bool flag() { return bit() != 0; }
    std::uint32_t ue() {
        int zeros = 0;
        while (ok && bit() == 0) {
            if (++zeros > 31) ok = false;
        }
        if (!ok) return 0;
        return ((std::uint32_t{1} << zeros) - 1) + bits(zeros);
    }
    std::int32_t se() {
        const std::uint32_t code = ue();
        const auto magnitude = static_cast<std::int32_t>((code + 1) / 2);
        return code % 2 ? magnitude : -magnitude;
    }

    bool ok = true;

  private:
    std::uint32_t bit() {
        if (position_ >= bytes_.size() * 8) {
            ok = false;
            return 0;
        }
        const std::uint32_t value = bytes_[position_ / 8] >> (7 - position_ % 8) & 1;
        ++position_;
        return value;
    }

    std::span<const std::uint8_t> bytes_;
    std::size_t position_ = 0;
};

class BitWriter {
  public:
    void bits(std::uint32_t value, int count) {
        for (int i = count - 1; i >= 0; --i) bit(value >> i & 1);
    }
    void ue(std::uint32_t value) {
        const std::uint32_t code = value + 1;
        int length = 0;
        while (code >> (length + 1)) ++length;
        bits(0, length);
        bits(code, length + 1);
    }
    void se(std::int32_t value) {
        ue(value > 0 ? static_cast<std::uint32_t>(2 * value - 1)
                     : static_cast<std::uint32_t>(-2 * value));
    }
    // rbsp_trailing_bits: a stop bit, then zeros to the byte's end.
    std::vector<std::uint8_t> finish() {
        bit(1);
        while (used_ % 8 != 0) bit(0);
        return std::move(bytes_);
    }

  private:
    void bit(std::uint32_t value) {
        if (used_ % 8 == 0) bytes_.push_back(0);
        if (value) bytes_.back() |= static_cast<std::uint8_t>(0x80 >> (used_ % 8));
        ++used_;
    }

    std::vector<std::uint8_t> bytes_;
    std::size_t used_ = 0;
};

// The profiles whose sequence parameter sets carry the chroma format and bit depths.
bool has_chroma_format(std::uint32_t profile) {
    constexpr std::uint32_t kProfiles[] = {100, 110, 122, 244, 44,  83, 86,
                                           118, 128, 138, 139, 134, 135};
    return std::find(std::begin(kProfiles), std::end(kProfiles), profile) != std::end(kProfiles);
}

// Where the next Annex B start code (0 0 1) begins, or the end.
std::size_t next_start_code(std::span<const std::uint8_t> stream, std::size_t from) {
    for (std::size_t i = from; i + 3 <= stream.size(); ++i) {
        if (stream[i] == 0 && stream[i + 1] == 0 && stream[i + 2] == 1) return i;
    }
    return stream.size();
}

}  // namespace

std::vector<std::uint8_t> h264_unescape(std::span<const std::uint8_t> payload) {
    std::vector<std::uint8_t> rbsp;
    rbsp.reserve(payload.size());
    int zeros = 0;
    for (const std::uint8_t byte : payload) {
        if (zeros >= 2 && byte == 3) {
            zeros = 0;
            continue;
        }
        zeros = byte == 0 ? zeros + 1 : 0;
        rbsp.push_back(byte);
    }
    return rbsp;
}

std::vector<std::uint8_t> h264_escape(std::span<const std::uint8_t> rbsp) {
    std::vector<std::uint8_t> payload;
    payload.reserve(rbsp.size() + rbsp.size() / 2);
    int zeros = 0;
    for (const std::uint8_t byte : rbsp) {
        // Two zeros before a byte of 0 to 3 would read as a start code or an escape.
        if (zeros >= 2 && byte <= 3) {
            payload.push_back(3);
            zeros = 0;
        }
        zeros = byte == 0 ? zeros + 1 : 0;
        payload.push_back(byte);
    }
    return payload;
}

void H264Repeater::saw(std::span<const std::uint8_t> annex_b) {
    // A packet is one picture: its parameter sets and messages first, then its slices. The first
    // slice's header is all that is read of it, so the scan stops there.
    for (std::size_t at = next_start_code(annex_b, 0); at + 3 < annex_b.size();) {
        const std::size_t begin = at + 3;
        const std::uint8_t header = annex_b[begin];
        const int type = header & 0x1F;
        if (type == kSliceNonIdr || type == kSliceIdr) {
            const std::span<const std::uint8_t> rest = annex_b.subspan(begin + 1);
            read_slice(header >> 5 & 3,
                       h264_unescape(rest.first(std::min(rest.size(), kSliceHeaderBytes))));
            return;
        }
        const std::size_t next = next_start_code(annex_b, begin);
        // A four-byte start code's leading zero is not the payload's.
        std::size_t end = next;
        while (end > begin + 1 && annex_b[end - 1] == 0) --end;
        const std::span<const std::uint8_t> payload = annex_b.subspan(begin + 1, end - begin - 1);
        if (type == kSequenceParameterSet) read_sequence(h264_unescape(payload));
        if (type == kPictureParameterSet) read_picture(h264_unescape(payload));
        at = next;
    }
}

void H264Repeater::read_sequence(std::span<const std::uint8_t> rbsp) {
    BitReader in(rbsp);
    Sequence sequence;
    const std::uint32_t profile = in.bits(8);
    in.bits(16);  // constraint flags, level
    in.ue();      // seq_parameter_set_id
    bool separate_colour_planes = false;
    bool scaling_matrix = false;
    if (has_chroma_format(profile)) {
        if (in.ue() == 3) separate_colour_planes = in.flag();
        in.ue();  // bit depths
        in.ue();
        in.flag();  // transform bypass: a skipped macroblock has no residual either way
        scaling_matrix = in.flag();
    }
    sequence.log2_max_frame_num = static_cast<int>(in.ue()) + 4;
    const std::uint32_t order_type = in.ue();
    if (order_type == 0) in.ue();  // log2_max_pic_order_cnt_lsb (type 1's fields: declined below)
    in.ue();                       // max_num_ref_frames
    const bool frame_num_gaps = in.flag();
    const std::uint32_t width = in.ue() + 1;
    const std::uint32_t height = in.ue() + 1;
    const bool frames_only = in.flag();
    sequence.macroblocks = static_cast<int>(width * height);
    sequence.fits = in.ok && !separate_colour_planes && !scaling_matrix && order_type == 2 &&
                    !frame_num_gaps && frames_only && sequence.log2_max_frame_num <= 16;
    sequence_ = sequence;
    last_reference_frame_num_.reset();
}

void H264Repeater::read_picture(std::span<const std::uint8_t> rbsp) {
    BitReader in(rbsp);
    Picture picture;
    picture.pps_id = static_cast<int>(in.ue());
    in.ue();  // seq_parameter_set_id: a stream of one sequence
    const bool cabac = in.flag();
    in.flag();  // bottom_field_pic_order_in_frame_present: frames only
    const std::uint32_t slice_groups = in.ue() + 1;
    in.ue();  // the reference list lengths: a skipped macroblock uses the first picture
    in.ue();
    const bool weighted = in.flag();
    in.bits(2);  // weighted_bipred_idc
    in.se();     // pic_init_qp, pic_init_qs, chroma_qp_index_offset
    in.se();
    in.se();
    picture.deblocking_control = in.flag();
    in.flag();  // constrained_intra_pred
    const bool redundant = in.flag();
    picture.fits = in.ok && !cabac && slice_groups == 1 && !weighted && !redundant;
    picture_ = picture;
}

void H264Repeater::read_slice(int nal_ref_idc, std::span<const std::uint8_t> rbsp) {
    if (!sequence_) return;
    BitReader in(rbsp);
    if (in.ue() != 0) return;  // first_mb_in_slice: a picture's later slices say nothing more
    in.ue();                   // slice_type
    in.ue();                   // pic_parameter_set_id
    const auto frame_num = static_cast<int>(in.bits(sequence_->log2_max_frame_num));
    if (!in.ok) {
        last_reference_frame_num_.reset();
        return;
    }
    last_was_reference_ = nal_ref_idc != 0;
    if (last_was_reference_) last_reference_frame_num_ = frame_num;
}

std::vector<std::uint8_t> H264Repeater::repeat() {
    if (!sequence_ || !sequence_->fits || !picture_ || !picture_->fits || !last_was_reference_ ||
        !last_reference_frame_num_) {
        return {};
    }
    // A picture kept as no reference follows the reference picture before it in frame_num.
    const int frame_num = (*last_reference_frame_num_ + 1) % (1 << sequence_->log2_max_frame_num);
    BitWriter out;
    out.ue(0);  // first_mb_in_slice
    out.ue(kSliceTypeAllP);
    out.ue(static_cast<std::uint32_t>(picture_->pps_id));
    out.bits(static_cast<std::uint32_t>(frame_num), sequence_->log2_max_frame_num);
    out.bits(0, 1);  // num_ref_idx_active_override_flag
    out.bits(0, 1);  // ref_pic_list_modification_flag_l0
    // nal_ref_idc 0: no dec_ref_pic_marking; CAVLC: no cabac_init_idc.
    out.se(0);                                                   // slice_qp_delta
    if (picture_->deblocking_control) out.ue(1);                 // no deblocking: nothing moved
    out.ue(static_cast<std::uint32_t>(sequence_->macroblocks));  // mb_skip_run: all of them
    const std::vector<std::uint8_t> rbsp = out.finish();

    std::vector<std::uint8_t> nal = {0, 0, 0, 1, kSliceNonIdr};  // nal_ref_idc 0
    const std::vector<std::uint8_t> payload = h264_escape(rbsp);
    nal.insert(nal.end(), payload.begin(), payload.end());
    last_was_reference_ = false;
    return nal;
}

}  // namespace host
