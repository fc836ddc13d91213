// State files as another version of the program writes them, for the tests of what this one
// does with them: the same sections under another version's name, or sections of another layout.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "host/state/byte_order.h"
#include "host/state/saved_state.h"
#include "host/state/zlib_stream.h"

namespace host_test {

using Bytes = std::vector<std::uint8_t>;

inline Bytes bytes_of(const std::string& text) {
    return {text.begin(), text.end()};
}

// The file as a build that calls itself `version` writes it: the same sections under its name.
inline Bytes as_written_by(const Bytes& state, const std::string& version) {
    const std::size_t name_length = state[10];
    host::ByteWriter file;
    file.put_bytes(std::span(state).first(10));
    file.put(static_cast<std::uint8_t>(version.size()));
    file.put_bytes(bytes_of(version));
    file.put_bytes(std::span(state).subspan(11 + name_length, state.size() - 11 - name_length - 4));
    file.put(host::crc32(file.bytes()));
    return file.bytes();
}

// The sections of a build whose machine and game were laid out otherwise: RTRC and RUN as ever,
// every other section of another length, and one this program never heard of.
inline Bytes of_another_layout(const Bytes& state, const host::RunOrigin& origin,
                               std::uint64_t at) {
    host::ByteWriter sections;
    const auto section = [&](const char* tag, const Bytes& body) {
        sections.put_bytes(std::span(reinterpret_cast<const std::uint8_t*>(tag), 4));
        sections.put(static_cast<std::uint32_t>(body.size()));
        sections.put_bytes(body);
    };
    host::ByteWriter retrace;
    retrace.put(at);
    retrace.put(std::uint8_t{1});
    section("RTRC", retrace.bytes());
    section("MACH", Bytes(7, 0));
    section("NEW!", Bytes(3, 1));
    host::ByteWriter run;
    run.put(origin.calendar_seconds);
    run.put(static_cast<std::uint32_t>(origin.keys.size()));
    for (const host::RunKey& key : origin.keys) {
        run.put(key.retrace);
        run.put(static_cast<std::uint8_t>(key.down ? 1 : 0));
        run.put(static_cast<std::uint8_t>(key.bytes.size()));
        run.put_bytes(key.bytes);
    }
    section("RUN ", run.bytes());
    host::ByteWriter file;
    file.put_bytes(std::span(state).first(11 + state[10]));
    file.put(static_cast<std::uint32_t>(sections.bytes().size()));
    const Bytes packed = host::zlib_compress(sections.bytes());
    file.put(static_cast<std::uint32_t>(packed.size()));
    file.put_bytes(packed);
    file.put(host::crc32(file.bytes()));
    return file.bytes();
}

}  // namespace host_test
