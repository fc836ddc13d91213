// The conformance cases: I/O scripts played on a fresh machine, and the frame shown at the next
// retrace compared pixel by pixel, as 6-bit DAC colours, with the frame a reference PC displayed.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "host/output/png_io.h"
#include "platform/io_script.h"
#include "platform/pc.h"

namespace {

namespace fs = std::filesystem;

// Each case is a pair of files here that share a stem: name.io holds the script and name.png the
// reference frame.
const fs::path kCases = fs::path(VOSK_TEST_DATA) / "vga-conformance";

// The position and both colours belong to the first differing pixel in row order. They keep their
// defaults, with x and y at -1, while count is 0.
struct Mismatch {
    int count = 0;
    int x = -1, y = -1;
    std::array<int, 3> emulated{}, reference{};
};

// Dropping the low two bits lets two 8-bit scalings of one DAC value compare equal: 0xFC and 0xFF
// both give 63.
int six_bits(std::uint8_t component) {
    return component >> 2;
}

// Reads the reference at every frame coordinate without checking its size, so the caller must have
// matched the dimensions first.
Mismatch compare(const platform::Frame& frame, const host::RgbImage& reference) {
    Mismatch m;
    for (int y = 0; y < platform::Frame::kHeight; ++y) {
        for (int x = 0; x < platform::Frame::kWidth; ++x) {
            const platform::Frame::Rgb ours = frame.rgb(x, y);
            const std::uint8_t* theirs = reference.pixel(x, y);
            bool same = true;
            for (int c = 0; c < 3; ++c) same = same && six_bits(ours[c]) == six_bits(theirs[c]);
            if (same) continue;
            // The post-increment counts every differing pixel but lets only the first one, which
            // still sees 0, record its place and colours.
            if (m.count++ == 0) {
                m.x = x;
                m.y = y;
                for (int c = 0; c < 3; ++c) {
                    m.emulated[c] = six_bits(ours[c]);
                    m.reference[c] = six_bits(theirs[c]);
                }
            }
        }
    }
    return m;
}

std::string colour(const std::array<int, 3>& rgb) {
    std::ostringstream text;
    text << "(" << rgb[0] << ", " << rgb[1] << ", " << rgb[2] << ")";
    return text.str();
}

class VgaConformance : public testing::TestWithParam<const char*> {};

TEST_P(VgaConformance, FrameMatchesTheReferenceInEveryPixel) {
    const std::string name = GetParam();
    const platform::IoScript script = platform::load_io_script((kCases / (name + ".io")).string());
    const host::RgbImage reference = host::read_png_rgb((kCases / (name + ".png")).string());
    ASSERT_EQ(reference.width, platform::Frame::kWidth);
    ASSERT_EQ(reference.height, platform::Frame::kHeight);

    platform::Pc pc;
    // The script has to finish before the retrace is run, since last_frame() is then the picture
    // its final register and memory state gives.
    platform::run_io_script(pc, script);
    pc.run_to_next_retrace();

    const Mismatch m = compare(pc.last_frame(), reference);
    if (m.count == 0) return;
    const fs::path out = fs::path(VOSK_TEST_OUTPUT) / "vga-conformance";
    fs::create_directories(out);
    host::write_frame_png((out / (name + ".emulated.png")).string(), pc.last_frame());
    // Without overwrite_existing, copy_file would throw when an earlier failing run had left its
    // copy behind.
    fs::copy_file(kCases / (name + ".png"), out / (name + ".reference.png"),
                  fs::copy_options::overwrite_existing);
    ADD_FAILURE() << m.count << " pixels differ; first at (" << m.x << ", " << m.y << "): emulated "
                  << colour(m.emulated) << ", reference " << colour(m.reference)
                  << " (6-bit). Frames written to " << out.string();
}

INSTANTIATE_TEST_SUITE_P(Vga, VgaConformance,
                         testing::Values("split-pan", "latched-copy", "bitmask-merge", "chain4",
                                         "dac"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             // GoogleTest allows no hyphen in a parameter name, so "split-pan" is
                             // listed as "splitpan".
                             std::string name = info.param;
                             std::erase(name, '-');
                             return name;
                         });

TEST(PngIo, WritesAFrameThatReadsBackPixelForPixel) {
    platform::Frame frame;
    for (std::size_t i = 0; i < frame.pixels.size(); ++i) {
        // Neighbouring bytes differ by 7, which exposes swapped channels. A row is 960 bytes, so k
        // / 960 adds the row number: rows 0 and 1 start with 0 and 65.
        const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(k * 7 + k / 960); };
        frame.pixels[i] = platform::Frame::pack(byte(i * 3), byte(i * 3 + 1), byte(i * 3 + 2));
    }
    const fs::path out = fs::path(VOSK_TEST_OUTPUT) / "png-io";
    fs::create_directories(out);
    const std::string path = (out / "round-trip.png").string();
    host::write_frame_png(path, frame);
    const host::RgbImage back = host::read_png_rgb(path);
    ASSERT_EQ(back.width, 320);
    ASSERT_EQ(back.height, 200);
    // Compares all eight bits of each component, where the conformance cases look at six.
    EXPECT_EQ(back.rgb, frame.rgb_bytes());
    // A script is plain text, so reading it as an image must throw instead of returning pixels.
    EXPECT_THROW(host::read_png_rgb((kCases / "chain4.io").string()), host::PngError);
}

}  // namespace
