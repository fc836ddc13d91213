// The repeated picture written by hand: only for the streams it fits, always one frame_num after
// the last reference picture, never two in a row, and a slice whose every macroblock is skipped.
#include "host/clip/h264_repeat.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Packs fields into bytes with the most significant bit first. Each writer returns the object, so
// a header reads as one chain in stream order; nal() adds the closing bits and must come last.
class Bits {
  public:
    // A count of 0 writes nothing, which ue() relies on for the value 0.
    Bits& u(std::uint32_t value, int count) {
        for (int i = count - 1; i >= 0; --i) bit(value >> i & 1);
        return *this;
    }
    // Exp-Golomb code: value + 1 in binary, after as many zeros as it has bits below its leading
    // one. For 5, value + 1 is 110 and length is 2, giving 00110; 0 is the single bit 1.
    Bits& ue(std::uint32_t value) {
        int length = 0;
        while ((value + 1) >> (length + 1)) ++length;
        return u(0, length).u(value + 1, length + 1);
    }
    // Positive values take the odd codes, zero and negative ones the even: 1 becomes 1, -1 becomes
    // 2 and -26 becomes 52.
    Bits& se(std::int32_t value) {
        return ue(value > 0 ? static_cast<std::uint32_t>(2 * value - 1)
                            : static_cast<std::uint32_t>(-2 * value));
    }
    // A NAL unit with a four-byte start code (the payload here never needs escaping).
    Bytes nal(std::uint8_t header) {
        bit(1);
        while (used_ % 8) bit(0);
        Bytes out = {0, 0, 0, 1, header};
        out.insert(out.end(), bytes_.begin(), bytes_.end());
        return out;
    }

  private:
    void bit(std::uint32_t value) {
        if (used_ % 8 == 0) bytes_.push_back(0);
        if (value) bytes_.back() |= static_cast<std::uint8_t>(0x80 >> (used_ % 8));
        ++used_;
    }
    Bytes bytes_;
    std::size_t used_ = 0;
};

// Reads fields back in the bit order Bits writes, with at_ counting bits from the start. Reading
// past the end throws from at(), so a slice that is too short fails the test.
class Reader {
  public:
    explicit Reader(Bytes bytes) : bytes_(std::move(bytes)) {}
    std::uint32_t u(int count) {
        std::uint32_t value = 0;
        for (int i = 0; i < count; ++i, ++at_) {
            value = value << 1 | (bytes_.at(at_ / 8) >> (7 - at_ % 8) & 1);
        }
        return value;
    }
    // The loop also consumes the one that ends the zeros. For 00110 it counts 2, then adds the
    // next two bits, 10, to 3 and gives 5.
    std::uint32_t ue() {
        int zeros = 0;
        while (u(1) == 0) ++zeros;
        return (1u << zeros) - 1 + u(zeros);
    }
    std::int32_t se() {
        const std::uint32_t code = ue();
        return code % 2 ? static_cast<std::int32_t>((code + 1) / 2)
                        : -static_cast<std::int32_t>(code / 2);
    }

  private:
    Bytes bytes_;
    std::size_t at_ = 0;
};

// What the parameter sets say, as x264 writes them for the lossless clip by default.
struct Stream {
    std::uint32_t profile = 244;
    std::uint32_t chroma_format = 3;
    bool separate_planes = false;
    std::uint32_t log2_max_frame_num = 4;
    std::uint32_t order_type = 2;
    bool frames_only = true;
    std::uint32_t width_mbs = 20, height_mbs = 13;
    bool cabac = false;
    std::uint32_t slice_groups = 1;
    bool weighted = false;
    bool deblocking_control = true;
    bool redundant = false;
};

Bytes sequence_set(const Stream& s) {
    Bits b;
    b.u(s.profile, 8).u(0, 8).u(21, 8).ue(0);
    // Only certain profiles, these two among them, carry the chroma and bit depth fields; writing
    // them for another would shift every field after them.
    if (s.profile == 100 || s.profile == 244) {
        b.ue(s.chroma_format);
        if (s.chroma_format == 3) b.u(s.separate_planes, 1);
        b.ue(0).ue(0).u(1, 1).u(0, 1);  // 8 bits, transform bypass, no scaling matrices
    }
    // The length is stored less 4, so it must be at least 4. Order type 0 takes one more field and
    // type 2 none; type 1 has further fields that are not written here.
    b.ue(s.log2_max_frame_num - 4).ue(s.order_type);
    if (s.order_type == 0) b.ue(0);
    b.ue(1).u(0, 1).ue(s.width_mbs - 1).ue(s.height_mbs - 1).u(s.frames_only, 1);
    if (!s.frames_only) b.u(0, 1);
    b.u(1, 1).u(0, 1).u(0, 1);  // direct 8x8 inference, no cropping, no VUI
    return b.nal(0x67);
}

Bytes picture_set(const Stream& s) {
    Bits b;
    b.ue(0).ue(0).u(s.cabac, 1).u(0, 1).ue(s.slice_groups - 1);
    // Map type 0, then one run length per group, so these three codes fit exactly two groups.
    if (s.slice_groups > 1) b.ue(0).ue(0).ue(0);  // interleaved, one run each
    // The initial QP is stored less 26, so -26 starts slices at QP 0, which transform bypass
    // needs.
    b.ue(0).ue(0).u(s.weighted, 1).u(0, 2).se(-26).se(0).se(0);
    b.u(s.deblocking_control, 1).u(0, 1).u(s.redundant, 1);
    return b.nal(0x68);
}

// The start of a slice: enough for its frame_num.
Bytes slice(const Stream& s, bool idr, std::uint32_t frame_num, bool reference = true) {
    Bits b;
    b.ue(0).ue(idr ? 7 : 5).ue(0).u(frame_num, static_cast<int>(s.log2_max_frame_num));
    b.u(0xABCD, 16);  // the rest of the slice, not read
    // Gives 0x65 for an IDR reference slice, 0x61 for another reference slice and 0x01 for a
    // non-IDR one kept as no reference.
    return b.nal(static_cast<std::uint8_t>((reference ? 0x60 : 0x00) | (idr ? 5 : 1)));
}

host::H264Repeater after_parameter_sets(const Stream& s) {
    host::H264Repeater repeater;
    Bytes header = sequence_set(s);
    const Bytes picture = picture_set(s);
    header.insert(header.end(), picture.begin(), picture.end());
    repeater.saw(header);
    return repeater;
}

struct Fit {
    std::string name;
    Stream stream;
    bool repeats;
};

TEST(H264Repeat, IsWrittenOnlyForTheStreamsItFits) {
    Stream yuv420;
    yuv420.profile = 100;
    yuv420.chroma_format = 1;
    const std::vector<Fit> cases = {
        {"lossless RGB", {}, true},
        {"4:2:0 High", yuv420, true},
        {"CABAC", {.cabac = true}, false},
        {"weighted prediction", {.weighted = true}, false},
        {"picture order by count", {.order_type = 0}, false},
        {"colour planes apart", {.separate_planes = true}, false},
        {"fields", {.frames_only = false}, false},
        {"slice groups", {.slice_groups = 2}, false},
        {"redundant pictures", {.redundant = true}, false},
    };
    for (const Fit& c : cases) {
        host::H264Repeater repeater = after_parameter_sets(c.stream);
        // A picture has to be seen first, or repeat() would be empty even for a stream that fits.
        repeater.saw(slice(c.stream, true, 0));
        EXPECT_EQ(!repeater.repeat().empty(), c.repeats) << c.name;
    }
}

TEST(H264Repeat, FollowsTheLastReferencePictureAndSkipsEveryMacroblock) {
    const Stream s;
    // 15 is the largest four-bit frame_num, so the repeat after it must wrap to 0. Only 0 is sent
    // as an IDR slice.
    for (const std::uint32_t last : {0u, 6u, 15u}) {
        host::H264Repeater repeater = after_parameter_sets(s);
        repeater.saw(slice(s, last == 0, last));
        const Bytes nal = repeater.repeat();
        ASSERT_GT(nal.size(), 5u);
        EXPECT_EQ(Bytes(nal.begin(), nal.begin() + 5), (Bytes{0, 0, 0, 1, 0x01}))
            << "a non-IDR slice kept as no reference";
        Reader in(host::h264_unescape({nal.begin() + 5, nal.end()}));
        EXPECT_EQ(in.ue(), 0u);  // first_mb_in_slice
        EXPECT_EQ(in.ue(), 5u);  // P
        EXPECT_EQ(in.ue(), 0u);  // pic_parameter_set_id
        EXPECT_EQ(in.u(4), (last + 1) % 16) << "after frame_num " << last;
        EXPECT_EQ(in.u(1), 0u);  // num_ref_idx_active_override_flag
        EXPECT_EQ(in.u(1), 0u);  // ref_pic_list_modification_flag_l0
        EXPECT_EQ(in.se(), 0);   // slice_qp_delta
        // Present only because the picture set turns deblocking control on; the value 1 switches
        // the filter off, so no offsets follow.
        EXPECT_EQ(in.ue(), 1u);  // disable_deblocking_filter_idc
        // One run of 260 covers the whole picture, so the stop bit follows with no macroblock data
        // between.
        EXPECT_EQ(in.ue(), 20u * 13u) << "mb_skip_run";
        EXPECT_EQ(in.u(1), 1u) << "rbsp_stop_one_bit";
    }
}

TEST(H264Repeat, NeverTwoInARowNorAfterAPictureKeptAsNoReference) {
    const Stream s;
    host::H264Repeater repeater = after_parameter_sets(s);
    EXPECT_TRUE(repeater.repeat().empty()) << "no picture yet";
    repeater.saw(slice(s, true, 0));
    EXPECT_FALSE(repeater.repeat().empty());
    // A repeat that was written counts as a picture of no reference itself, so repeat() changes
    // the state and stays empty until saw() brings another reference picture. The order of these
    // steps matters.
    EXPECT_TRUE(repeater.repeat().empty()) << "two pictures kept as no reference in a row";
    repeater.saw(slice(s, false, 1));
    EXPECT_FALSE(repeater.repeat().empty());
    repeater.saw(slice(s, false, 2, false));
    EXPECT_TRUE(repeater.repeat().empty()) << "after the encoder's own picture of no reference";
}

TEST(H264Repeat, EscapingKeepsStartCodesOutOfThePayload) {
    // A literal 0, 0, 3 needs escaping too: the loop below would let it pass bare, but unescaping
    // would then drop the 3 and the round trip would fail. The empty payload must stay empty.
    const std::vector<Bytes> cases = {
        {0, 0, 0}, {0, 0, 1}, {0, 0, 2}, {0, 0, 3}, {0, 0, 4}, {5, 0, 0, 0, 0, 1, 0, 0}, {}};
    for (const Bytes& rbsp : cases) {
        const Bytes payload = host::h264_escape(rbsp);
        for (std::size_t i = 0; i + 2 < payload.size(); ++i) {
            EXPECT_FALSE(payload[i] == 0 && payload[i + 1] == 0 && payload[i + 2] <= 2)
                << "a start code or a zero run at " << i;
        }
        EXPECT_EQ(host::h264_unescape(payload), rbsp);
    }
}

}  // namespace
