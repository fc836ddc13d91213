/*
 * Checks the sound path at both ends: the synthesizer that turns timed speaker changes into 16-bit
 * samples at 48 kHz, and the writer that puts samples into a WAV file. Times are given in dots of
 * the display timeline, and changes have to be added before the samples that follow them are
 * rendered. The synthesizer tests look at period, level and fades, then compare ways of reaching
 * the same moment: in one go, retrace by retrace, without samples, or stretched to another count.
 * The writer tests close the file and check its bytes one field at a time.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "host/base/errors.h"
#include "host/output/wav_writer.h"
#include "host/sound/speaker_synth.h"
#include "platform/display_timeline.h"
#include "program_runner.h"

namespace host {
namespace {

using platform::SpeakerChange;
using platform::timeline::dots_from_seconds;

constexpr std::uint32_t kDivisorFor1kHz = 1193;  // 1193182 / 1193 = 1000.15 Hz

// Every call starts a new synthesizer at time zero and adds all changes before rendering, so its
// output can serve as the reference for rendering in pieces. One second gives 48,000 samples.
std::vector<std::int16_t> render(const std::vector<SpeakerChange>& changes, double seconds) {
    SpeakerSynth synth;
    synth.add_changes(changes);
    std::vector<std::int16_t> out;
    synth.render_until(dots_from_seconds(seconds), out);
    return out;
}

// Zero counts as not negative, so -5, 0, 3 gives one crossing, at the 0, and a tone that starts
// out of silence adds none. The end must not be past the size of the samples.
std::vector<std::size_t> rising_crossings(const std::vector<std::int16_t>& s, std::size_t from,
                                          std::size_t to) {
    std::vector<std::size_t> at;
    for (std::size_t i = from + 1; i < to; ++i) {
        if (s[i - 1] < 0 && s[i] >= 0) at.push_back(i);
    }
    return at;
}

TEST(SpeakerSynth, ToneThenSilenceHasTheRightLengthPeriodAndSilence) {
    const auto samples =
        render({{0, true, kDivisorFor1kHz}, {dots_from_seconds(0.5), false, kDivisorFor1kHz}}, 1.0);
    ASSERT_EQ(samples.size(), 48000u);

    // The tone lasts half a second, 24,000 samples, and so about 500 cycles. The bounds below also
    // make sure that there are two crossings to divide between.
    const auto crossings = rising_crossings(samples, 0, 24000);
    ASSERT_GE(crossings.size(), 498u);
    ASSERT_LE(crossings.size(), 501u);
    // Averaging over some 499 whole periods shrinks the rounding of a crossing to a full sample to
    // about 0.002 samples, far inside the tolerance of 0.05 around 47.99.
    const double period = double(crossings.back() - crossings.front()) / (crossings.size() - 1);
    EXPECT_NEAR(period, 48000.0 / 1000.15, 0.05);

    int peak = 0;
    for (std::size_t i = 0; i < 24000; ++i) peak = std::max(peak, std::abs(int(samples[i])));
    EXPECT_NEAR(peak, SpeakerSynth::kAmplitude, SpeakerSynth::kAmplitude * 0.1);

    // Off: a short fade, then nothing at all.
    for (std::size_t i = 24000 + SpeakerSynth::kRampSamples; i < samples.size(); ++i) {
        ASSERT_EQ(samples[i], 0) << "sample " << i;
    }
}

TEST(SpeakerSynth, SwitchingOnRampsInsteadOfJumping) {
    const auto samples = render({{dots_from_seconds(0.01), true, kDivisorFor1kHz}}, 0.02);
    for (std::size_t i = 0; i < 480; ++i) ASSERT_EQ(samples[i], 0) << i;
    // Each step of the ramp adds at most 1/kRampSamples of the peak (plus the wave's own edge).
    const int step_limit = int(SpeakerSynth::kAmplitude / SpeakerSynth::kRampSamples) + 2;
    // The change at 0.01 s falls on sample 480. The bound grows with each sample, from one step at
    // 480 to four steps at 483, where a jump to full level would break it at once.
    for (std::size_t i = 480; i < 484; ++i) {
        EXPECT_LE(std::abs(int(samples[i])), step_limit * int(i - 479)) << i;
    }
}

TEST(SpeakerSynth, ChangingPitchKeepsThePhase) {
    // A change of divisor at a point where the wave is high must not restart the cycle: the
    // sample after the change continues at the same level.
    const auto change_at = dots_from_seconds(0.0101);  // a tenth into a cycle: high
    const auto samples = render({{0, true, kDivisorFor1kHz}, {change_at, true, 1000}}, 0.02);
    // The number of samples before the change is also the index of the first one after it.
    const std::size_t first_new = SpeakerSynth::samples_before(change_at);
    EXPECT_GT(samples[first_new - 1], 0);
    EXPECT_GT(samples[first_new], 0);
    // Being positive is not enough: a dip in level at the change would pass the two checks above
    // and fail here.
    EXPECT_EQ(samples[first_new], samples[first_new - 1]);
}

TEST(SpeakerSynth, InaudiblyHighTonesAreSilent) {
    // The tone is far above 24 kHz, the highest frequency that 48,000 samples a second can carry;
    // sampled as it is, it would fold down into some false audible tone.
    const auto samples = render({{0, true, 2}}, 0.1);  // about 600 kHz
    for (std::int16_t s : samples) ASSERT_EQ(s, 0);
}

TEST(SpeakerSynth, RenderingInRetraceSizedPiecesGivesTheSameSamples) {
    const std::vector<SpeakerChange> changes = {{1000, true, 2000},
                                                {dots_from_seconds(0.1), true, 700},
                                                {dots_from_seconds(0.23), false, 700},
                                                {dots_from_seconds(0.3), true, 5000}};
    const auto whole = render(changes, 0.5);
    SpeakerSynth synth;
    std::vector<std::int16_t> pieces;
    std::size_t given = 0;
    for (std::uint64_t r = 1; platform::timeline::retrace_start(r) < dots_from_seconds(0.5); ++r) {
        const std::uint64_t until = platform::timeline::retrace_start(r);
        std::vector<SpeakerChange> so_far;
        // Only changes strictly before the end of the piece are handed over. One exactly at the
        // retrace belongs to the next piece, as its effect starts there.
        while (given < changes.size() && changes[given].time_dots < until)
            so_far.push_back(changes[given++]);
        synth.add_changes(so_far);
        synth.render_until(until, pieces);
    }
    // The loop stops at the last retrace before half a second; this renders the rest, without
    // which the pieces would be shorter than the whole.
    synth.render_until(dots_from_seconds(0.5), pieces);
    EXPECT_EQ(pieces, whole);
}

// Following the sound without its samples leaves the synthesizer exactly as rendering does, at
// every retrace of a run with tones, pitch changes, switches on and off mid-ramp and silence.
TEST(SpeakerSynth, AdvancingWithoutSamplesLeavesTheSameSynthesizer) {
    std::vector<SpeakerChange> changes;
    std::uint64_t at = 700;
    for (int i = 0; i < 60; ++i) {
        // The remainders give uneven but repeatable gaps of 900 to 40,899 dots, and every fifth is
        // 20 times longer. The first is 900 * 20 = 18,000, which puts that change at 18,700. No
        // gap is zero, so the changes stay in order of time.
        at += static_cast<std::uint64_t>(900 + (i * 7919) % 40000) * (i % 5 == 0 ? 20 : 1);
        // Two changes with the speaker on are followed by one with it off. The last, i = 59, is an
        // off, so the million dots that the loop below runs past it cover the final fade and
        // silence.
        changes.push_back({at, i % 3 != 2, static_cast<std::uint32_t>(200 + (i * 104729) % 9000)});
    }
    SpeakerSynth rendered;
    SpeakerSynth advanced;
    std::vector<std::int16_t> samples;
    std::size_t given = 0;
    for (std::uint64_t r = 1; platform::timeline::retrace_start(r) < at + 1'000'000; ++r) {
        const std::uint64_t until = platform::timeline::retrace_start(r);
        std::vector<SpeakerChange> so_far;
        while (given < changes.size() && changes[given].time_dots < until) {
            so_far.push_back(changes[given++]);
        }
        rendered.add_changes(so_far);
        advanced.add_changes(so_far);
        rendered.render_until(until, samples);
        advanced.advance_until(until);
        // Comparing the saved state at each retrace names the first one where the two part, and
        // catches differences that no sample shows yet.
        ASSERT_EQ(advanced.save_state(), rendered.save_state()) << "at retrace " << r;
    }
    // These two guard the loop itself: every change was handed over, and more than a third of a
    // second was rendered.
    EXPECT_EQ(given, changes.size());
    EXPECT_GT(samples.size(), 16000u);
}

TEST(SpeakerSynth, StretchedRenderingPlacesChangesInProportion) {
    // 0.1 s with a change halfway, rendered as the nominal 4800 samples and as 0.5 % more.
    for (const std::size_t count : {std::size_t{4800}, std::size_t{4824}}) {
        SpeakerSynth synth;
        const std::vector<platform::SpeakerChange> changes = {
            {0, true, kDivisorFor1kHz}, {dots_from_seconds(0.05), false, kDivisorFor1kHz}};
        synth.add_changes(changes);
        std::vector<std::int16_t> out;
        synth.render_stretched(dots_from_seconds(0.1), count, out);
        ASSERT_EQ(out.size(), count);
        const auto crossings = rising_crossings(out, 0, out.size());
        // Half of 0.1 s at 1 kHz is 50 cycles, whichever count the span is stretched to.
        EXPECT_NEAR(double(crossings.size()), 50.0, 1.0);
        // The change moves with the count, to sample 2400 or 2412. The fade follows it, and one
        // more sample allows for rounding.
        const std::size_t silent_from = count / 2 + SpeakerSynth::kRampSamples + 1;
        for (std::size_t i = silent_from; i < count; ++i)
            ASSERT_EQ(out[i], 0) << count << ": " << i;
        EXPECT_NE(out[count / 2 - 20], 0);
    }
}

// The lower three bytes fit in an int after their shifts. The top one is made unsigned first, as a
// byte of 0x80 or more would otherwise be shifted into the sign bit. The bytes 80 BB 00 00 give
// 0xBB80, which is 48000.
std::uint32_t le32(const std::vector<unsigned char>& b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t(b[at + 3]) << 24;
}

TEST(WavWriter, WritesA48kHzMono16BitPcmFile) {
    const std::string path = host_test::output_path("wav_writer_test.wav");
    WavWriter wav(path, 48000);
    wav.write({1, -2, 3});
    wav.write({0x1234});
    wav.close();

    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> b{std::istreambuf_iterator<char>(in), {}};
    ASSERT_EQ(b.size(), 44u + 8u);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
    // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36 of header, plus 8 bytes for the
    // four samples of both writes.
    EXPECT_EQ(le32(b, 4), 36u + 8u);
    EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(le32(b, 16), 16u);
    EXPECT_EQ(b[20] | b[21] << 8, 1);  // PCM
    EXPECT_EQ(b[22] | b[23] << 8, 1);  // mono
    EXPECT_EQ(le32(b, 24), 48000u);
    EXPECT_EQ(le32(b, 28), 96000u);     // bytes per second
    EXPECT_EQ(b[32] | b[33] << 8, 2);   // block align
    EXPECT_EQ(b[34] | b[35] << 8, 16);  // bits
    EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 40), "data");
    EXPECT_EQ(le32(b, 40), 8u);
    EXPECT_EQ(b[44], 1);
    // -2 is 0xFFFE, stored low byte first. As the second sample it starts at 44 + 2 = 46.
    EXPECT_EQ(b[46], 0xFE);
    EXPECT_EQ(b[47], 0xFF);
    EXPECT_EQ(b[50], 0x34);
    EXPECT_EQ(b[51], 0x12);
}

// The sizes are 32 bits: at the limit the run stops with one line, before they would wrap, and
// the file is a whole WAV of what fit. A limit of a few bytes stands in for the 4 GiB.
TEST(WavWriter, StopsWhenFullInsteadOfWrappingTheSizes) {
    // The RIFF size is the larger of the two size fields by 36, so it is the one that has to fit
    // in 32 bits. An even limit never cuts a sample in half.
    static_assert(WavWriter::kLargestDataBytes + 36 <= 0xFFFF'FFFFu);
    static_assert(WavWriter::kLargestDataBytes % 2 == 0);
    const std::string path = host_test::output_path("wav_writer_full.wav");
    WavWriter wav(path, 48000, 10);
    // Three samples take 6 of the 10 bytes. The next write then has room for 4 and 5 but not for
    // 6, so it stores two samples before it throws.
    wav.write({1, 2, 3});
    try {
        wav.write({4, 5, 6});
        ADD_FAILURE() << "wrote past the limit";
    } catch (const RunError& error) {
        EXPECT_EQ(
            std::string(error.what()),
            quoted_input(path) + " is full: a WAV file holds at most 4 GiB, 12 h 25 min of sound");
    }
    // A write after the limit was hit must not throw again or add anything; the sizes below still
    // count 10 bytes.
    wav.write({7, 8});
    wav.close();
    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> b{std::istreambuf_iterator<char>(in), {}};
    ASSERT_EQ(b.size(), 44u + 10u);
    EXPECT_EQ(le32(b, 4), 36u + 10u);
    EXPECT_EQ(le32(b, 40), 10u);
    EXPECT_EQ(b[52], 5);  // the last sample that fit
}

}  // namespace
}  // namespace host
