// A 48 kHz, 16-bit, mono PCM WAV file written as the samples come, so a long run needs no
// memory for its sound; the sizes in the header are filled in when the file is closed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/core/output_file.h"

namespace host {

class WavWriter {
  public:
    // Throws RunError when the file cannot be created.
    WavWriter(const std::string& path, std::uint32_t sample_rate);
    // Throws RunError when the file cannot be written.
    void write(const std::vector<std::int16_t>& samples);
    // Writes the final sizes; throws RunError if anything could not be written.
    void close();

  private:
    std::string header() const;

    OutputFile file_;
    std::uint32_t sample_rate_;
    std::uint64_t samples_written_ = 0;
    std::string bytes_;
};

}  // namespace host
