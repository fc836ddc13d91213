// The zlib stream format (RFC 1950 around RFC 1951 deflate), written and read by our own code so
// that a state has the same bytes wherever it is made: in the browser, which has no zlib, and on
// a machine whose zlib compresses differently (hardware deflate), a library's choices would show.
//
// The writer is simple and always the same: one block with the fixed codes, greedy matches found
// through a hash of three bytes. The reader takes any valid stream, whatever wrote it.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace host {

std::vector<std::uint8_t> zlib_compress(std::span<const std::uint8_t> data);
// The same format with the bytes in stored blocks, not compressed: for a host that keeps many
// states in memory and compresses or compares them itself (the libretro frontend's rewind and
// run-ahead), where writing and reading them fast is what counts.
std::vector<std::uint8_t> zlib_store(std::span<const std::uint8_t> data);
// Throws StateError("state is corrupt (zlib: reason)") for anything but a valid stream of
// exactly `size` bytes.
std::vector<std::uint8_t> zlib_decompress(std::span<const std::uint8_t> stream, std::size_t size);

std::uint32_t adler32(std::span<const std::uint8_t> data);
// The same sum in portable code alone, as every machine can: what the faster path must give.
std::uint32_t adler32_by_lanes(std::span<const std::uint8_t> data);
std::uint32_t crc32(std::span<const std::uint8_t> data);
// The same CRC through the tables alone, as every machine can: what the faster path must give.
std::uint32_t crc32_by_tables(std::span<const std::uint8_t> data);

}  // namespace host
