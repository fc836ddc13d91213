// A 48 kHz, 16-bit, mono PCM WAV file written as the samples come, so a long run needs no
// memory for its sound; the sizes in the header are filled in when the file is closed.
//
// The header's sizes are 32 bits, so a WAV file holds at most 4 GiB: at 48 kHz 16-bit mono,
// 12 hours 25 minutes of sound. A run that would go past it stops with one line when the file is
// full, rather than wrap the sizes; the file is a valid WAV of everything up to there. (RF64 or
// W64 would hold more, but few players read them, and nobody records half a day of beeps.)
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/base/output_file.h"

namespace host {

class WavWriter {
  public:
    // The most sound data a WAV file's 32-bit sizes can describe, in whole samples.
    static constexpr std::uint64_t kLargestDataBytes = 0xFFFF'FFFFull - 36 - 1;

    // Throws RunError when the file cannot be created. A test may set a smaller limit.
    WavWriter(const std::string& path, std::uint32_t sample_rate,
              std::uint64_t largest_data_bytes = kLargestDataBytes);
    // Throws RunError when the file cannot be written, or is full: then it keeps what fit, and
    // later writes do nothing.
    void write(const std::vector<std::int16_t>& samples);
    // Writes the final sizes; throws RunError if anything could not be written.
    void close();

  private:
    std::string header() const;

    OutputFile file_;
    std::uint32_t sample_rate_;
    std::uint64_t largest_samples_;
    std::uint64_t samples_written_ = 0;
    bool full_ = false;
    std::string bytes_;
};

}  // namespace host
