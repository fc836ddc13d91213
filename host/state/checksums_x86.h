// The state file's two checksums with the vector instructions of x86-64 processors, where the
// processor has them, bit for bit the sums the portable code gives and several times faster: the
// CRC-32 by carry-less multiplication (PCLMULQDQ), sixty-four bytes folded into four 128-bit
// remainders at a time, and the Adler-32 thirty-two bytes at a time (SSSE3).
#pragma once

#include <cstdint>
#include <span>

namespace host {

// An x86-64 processor with PCLMULQDQ and SSE4.1.
bool crc32_folding_available();
// The register `crc` (not inverted) taken on over `data`, whose size is a multiple of 16, at
// least 64.
std::uint32_t crc32_fold(std::uint32_t crc, std::span<const std::uint8_t> data);

// An x86-64 processor with SSSE3.
bool adler32_vector_available();
// The Adler-32 `adler` taken on over `data`, whose size is a multiple of 32.
std::uint32_t adler32_vector(std::uint32_t adler, std::span<const std::uint8_t> data);

}  // namespace host
