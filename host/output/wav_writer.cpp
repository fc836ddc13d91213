/*
 * Packs 16-bit samples into a little-endian RIFF/WAVE stream and hands it to an OutputFile. The
 * first batch that holds samples puts a provisional header ahead of the data, and close writes the
 * header again over the same bytes, so it has to follow the last write. The running sample count
 * ties the steps together: it tells whether a header is already out, how much room is left and
 * which sizes the header gets.
 */
#include "host/output/wav_writer.h"

#include <algorithm>

#include "host/base/errors.h"

namespace host {
namespace {

// RIFF numbers go low byte first, whatever the machine's own order: 0x1234 is written as 34 12.
void put_u16(std::string& out, std::uint16_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
}

void put_u32(std::string& out, std::uint32_t v) {
    put_u16(out, static_cast<std::uint16_t>(v & 0xFFFF));
    put_u16(out, static_cast<std::uint16_t>(v >> 16));
}

constexpr std::uint16_t kChannels = 1;
constexpr std::uint16_t kBytesPerSample = 2;
constexpr std::uint32_t kHeaderBytes = 44;

}  // namespace

WavWriter::WavWriter(const std::string& path, std::uint32_t sample_rate,
                     std::uint64_t largest_data_bytes)
    : file_(path),
      sample_rate_(sample_rate),
      largest_samples_(largest_data_bytes / kBytesPerSample) {}

std::string WavWriter::header() const {
    const auto data_bytes = static_cast<std::uint32_t>(samples_written_ * kBytesPerSample);
    std::string out = "RIFF";
    // The RIFF size leaves out its own tag and size field, 8 bytes: two samples give 44 - 8 + 4 =
    // 40.
    put_u32(out, kHeaderBytes - 8 + data_bytes);
    out += "WAVEfmt ";
    put_u32(out, 16);  // size of the PCM format chunk
    put_u16(out, 1);   // PCM
    put_u16(out, kChannels);
    put_u32(out, sample_rate_);
    put_u32(out, sample_rate_ * kChannels * kBytesPerSample);
    put_u16(out, kChannels * kBytesPerSample);
    put_u16(out, 8 * kBytesPerSample);
    out += "data";
    put_u32(out, data_bytes);
    return out;
}

void WavWriter::write(const std::vector<std::int16_t>& samples) {
    if (samples.empty() || full_) return;
    // The header goes out with the first samples (its sizes are filled in at close), so a run
    // that fails before any sound leaves no file behind.
    if (samples_written_ == 0) file_.write(header());
    // Cannot wrap below zero, since no batch adds more than the room left.
    const std::uint64_t room = largest_samples_ - samples_written_;
    const std::size_t fitting =
        static_cast<std::size_t>(std::min<std::uint64_t>(samples.size(), room));
    bytes_.clear();
    for (std::size_t i = 0; i < fitting; ++i)
        put_u16(bytes_, static_cast<std::uint16_t>(samples[i]));
    file_.write(bytes_);
    samples_written_ += fitting;
    // The part that fits is written and counted before the throw, so close still produces matching
    // sizes.
    if (fitting < samples.size()) {
        full_ = true;
        throw RunError(quoted_input(file_.path()) +
                       " is full: a WAV file holds at most 4 GiB, 12 h 25 min of sound");
    }
}

void WavWriter::close() {
    if (samples_written_ == 0) {
        file_.write(header());
    } else {
        file_.write_at(0, header());
    }
    file_.close();
}

}  // namespace host
