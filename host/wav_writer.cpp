/*
 * Writes 16-bit mono PCM samples as a WAV file. The header goes out twice: first with a sample
 * count of zero, to take up its room, then from close() with the real sizes. Both have the same
 * length, so the second leaves the samples untouched.
 */
#include "host/wav_writer.h"

#include <array>

#include "host/errors.h"

namespace host {
namespace {

// Low byte first whatever the machine's own order, as WAV requires: 0x1234 goes out as 34 12.
void put_u16(std::ofstream& out, std::uint16_t v) {
    const std::array<char, 2> bytes = {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
    out.write(bytes.data(), bytes.size());
}

void put_u32(std::ofstream& out, std::uint32_t v) {
    put_u16(out, static_cast<std::uint16_t>(v & 0xFFFF));
    put_u16(out, static_cast<std::uint16_t>(v >> 16));
}

constexpr std::uint16_t kChannels = 1;
constexpr std::uint16_t kBytesPerSample = 2;
constexpr std::uint32_t kHeaderBytes = 44;

}  // namespace

WavWriter::WavWriter(const std::string& path, std::uint32_t sample_rate)
    : path_(path), file_(path, std::ios::binary | std::ios::trunc), sample_rate_(sample_rate) {
    if (!file_) throw RunError("cannot write '" + path + "'");
    write_header();
}

void WavWriter::write_header() {
    const auto data_bytes = static_cast<std::uint32_t>(samples_written_ * kBytesPerSample);
    file_.write("RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 100 samples give 36 + 200 = 236.
    put_u32(file_, kHeaderBytes - 8 + data_bytes);
    file_.write("WAVEfmt ", 8);
    put_u32(file_, 16);  // size of the PCM format chunk
    put_u16(file_, 1);   // PCM
    put_u16(file_, kChannels);
    put_u32(file_, sample_rate_);
    put_u32(file_, sample_rate_ * kChannels * kBytesPerSample);
    put_u16(file_, kChannels * kBytesPerSample);
    put_u16(file_, 8 * kBytesPerSample);
    file_.write("data", 4);
    put_u32(file_, data_bytes);
}

void WavWriter::write(const std::vector<std::int16_t>& samples) {
    for (std::int16_t s : samples) put_u16(file_, static_cast<std::uint16_t>(s));
    samples_written_ += samples.size();
}

void WavWriter::close() {
    file_.seekp(0);
    write_header();
    file_.close();
    // Stream errors stick, so this one test also catches a failed write() earlier.
    if (!file_) throw RunError("cannot write '" + path_ + "'");
}

}  // namespace host
