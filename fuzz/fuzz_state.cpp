// State files of any bytes (bare states and slots, which carry their run's keys after the other
// sections): refused with one short line, or decoded into a state that encodes and decodes back
// to itself; never a crash, a hang or another exception. The checksum would stop
// almost every changed byte at the door, so the first byte also picks a way in past it:
//   0  the rest is a state file as it is;
//   1  the rest is a state file whose last four bytes are made its right checksum;
//   2  the rest is the sections, uncompressed, in a file that is right around them; so that a
//      short input reaches them all, the video memory is left out and put in as zeros (after
//      the first byte of the first VGA section);
//   3  the rest is a zlib stream, inflated to at most the size its first two bytes give.
#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_failure.h"
#include "host/state/byte_order.h"
#include "host/state/saved_state.h"
#include "host/state/zlib_stream.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

void put_checksum(Bytes& file) {
    if (file.size() < 4) return;
    const std::uint32_t sum = host::crc32(std::span(file).first(file.size() - 4));
    for (int i = 0; i < 4; ++i)
        file[file.size() - 4 + i] = static_cast<std::uint8_t>(sum >> (24 - 8 * i));
}

// The input's sections with the 256 KiB of video memory put in after the VGA section's mode byte,
// its length made to match.
Bytes with_video_memory(std::span<const std::uint8_t> input) {
    const std::string_view text(reinterpret_cast<const char*>(input.data()), input.size());
    const std::size_t tag = text.find("VGA ");
    if (tag == std::string_view::npos || tag + 9 > input.size())
        return {input.begin(), input.end()};
    Bytes sections(input.begin(), input.end());
    std::uint32_t length = 0;
    for (int i = 0; i < 4; ++i) length = length << 8 | sections[tag + 4 + i];
    length += platform::VgaState::kMemoryBytes;
    for (int i = 0; i < 4; ++i)
        sections[tag + 4 + i] = static_cast<std::uint8_t>(length >> (24 - 8 * i));
    const auto memory_at = static_cast<std::ptrdiff_t>(tag + 9);
    sections.insert(sections.begin() + memory_at, platform::VgaState::kMemoryBytes, 0);
    return sections;
}

// A zlib stream of stored blocks: quick to make, where compressing 256 KiB for every input would
// slow the fuzzer down tenfold; the decoder takes any valid stream.
Bytes stored_stream(std::span<const std::uint8_t> data) {
    Bytes out = {0x78, 0x01};
    std::size_t at = 0;
    do {
        const std::size_t length = std::min<std::size_t>(65535, data.size() - at);
        out.push_back(at + length == data.size() ? 1 : 0);
        out.push_back(static_cast<std::uint8_t>(length));
        out.push_back(static_cast<std::uint8_t>(length >> 8));
        out.push_back(static_cast<std::uint8_t>(~length));
        out.push_back(static_cast<std::uint8_t>(~length >> 8));
        out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
                   data.begin() + static_cast<std::ptrdiff_t>(at + length));
        at += length;
    } while (at < data.size());
    const std::uint32_t check = host::adler32(data);
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(check >> shift));
    return out;
}

Bytes wrap_sections(std::span<const std::uint8_t> sections) {
    host::ByteWriter file;
    file.put_bytes(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>("MRVOSKST"), 8));
    file.put(host::kStateFormatVersion);
    const std::string version = VOSK_VERSION;
    file.put(static_cast<std::uint8_t>(version.size()));
    file.put_bytes(
        std::span(reinterpret_cast<const std::uint8_t*>(version.data()), version.size()));
    const Bytes packed = stored_stream(sections);
    file.put(static_cast<std::uint32_t>(sections.size()));
    file.put(static_cast<std::uint32_t>(packed.size()));
    file.put_bytes(packed);
    file.put(std::uint32_t{0});
    put_checksum(file.bytes());
    return file.bytes();
}

void check_decode(const Bytes& file) {
    host::SavedState state;
    try {
        state = host::decode_state(file);
    } catch (const host::StateError& error) {
        vosk_fuzz::require_one_short_line(error.what());
        return;
    }
    const Bytes again = host::encode_state(state);
    if (!(host::decode_state(again) == state))
        vosk_fuzz::finding("encoded and decoded, it changed");
    // What a window or the core asks before it replays a state from outside.
    try {
        host::refuse_long_replay(state);
    } catch (const host::StateError& error) {
        vosk_fuzz::require_one_short_line(error.what());
    }
}

void check_inflate(std::span<const std::uint8_t> data) {
    if (data.size() < 2) return;
    const std::size_t size = static_cast<std::size_t>(data[0]) << 8 | data[1];
    try {
        const Bytes out = host::zlib_decompress(data.subspan(2), size);
        if (out.size() != size) vosk_fuzz::finding("inflated to another size");
        if (host::zlib_decompress(host::zlib_compress(out), size) != out) {
            vosk_fuzz::finding("compressed and inflated, it changed");
        }
    } catch (const host::StateError& error) {
        vosk_fuzz::require_one_short_line(error.what());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::span<const std::uint8_t> rest(data + 1, size - 1);
    switch (data[0] % 4) {
        case 0:
            check_decode(Bytes(rest.begin(), rest.end()));
            break;
        case 1: {
            Bytes file(rest.begin(), rest.end());
            put_checksum(file);
            check_decode(file);
            break;
        }
        case 2:
            check_decode(wrap_sections(with_video_memory(rest)));
            break;
        default:
            check_inflate(rest);
            break;
    }
    return 0;
}
