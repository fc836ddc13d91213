#include "host/libretro/state_buffer.h"

#include <algorithm>

namespace host::libretro {
namespace {

// Little-endian, as the trailer is the core's own and never leaves the machine that wrote it
// without the state file before it.
void put(std::span<std::uint8_t> out, std::size_t at, std::uint32_t value, int bytes) {
    // The lowest byte goes first: 0x0102 in two bytes is stored as 02 01.
    for (int i = 0; i < bytes; ++i) out[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint32_t get(std::span<const std::uint8_t> in, std::size_t at, int bytes) {
    std::uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) value |= std::uint32_t{in[at + i]} << (8 * i);
    return value;
}

}  // namespace

bool write_state_buffer(std::span<const std::uint8_t> state_file,
                        std::span<const KeyUsage> held_keys, std::span<std::uint8_t> out) {
    // The order matters: once the first test has passed, the unsigned subtraction cannot wrap
    // round.
    if (out.size() < kStateTrailerSize || state_file.size() > out.size() - kStateTrailerSize) {
        return false;
    }
    std::copy(state_file.begin(), state_file.end(), out.begin());
    // Also clears the unused key slots, so equal input gives equal bytes.
    std::fill(out.begin() + state_file.size(), out.end(), 0);
    const std::size_t trailer = out.size() - kStateTrailerSize;
    // Keys past the first 32 are dropped without failing the write.
    const std::size_t kept = std::min(held_keys.size(), kMostHeldKeys);
    put(out, trailer, static_cast<std::uint32_t>(state_file.size()), 4);
    put(out, trailer + 4, static_cast<std::uint32_t>(kept), 1);
    for (std::size_t i = 0; i < kept; ++i) put(out, trailer + 5 + 2 * i, held_keys[i], 2);
    return true;
}

std::optional<StateBuffer> read_state_buffer(std::span<const std::uint8_t> buffer) {
    if (buffer.size() < kStateTrailerSize) return std::nullopt;
    const std::size_t trailer = buffer.size() - kStateTrailerSize;
    const std::size_t length = get(buffer, trailer, 4);
    const std::size_t kept = get(buffer, trailer + 4, 1);
    // A length of 0 is no state: what a frontend hands over before the core ever wrote into
    // its buffer (zeros) says so.
    if (length == 0 || length > trailer || kept > kMostHeldKeys) return std::nullopt;
    StateBuffer state{buffer.first(length), {}};
    for (std::size_t i = 0; i < kept; ++i) {
        const auto key = static_cast<KeyUsage>(get(buffer, trailer + 5 + 2 * i, 2));
        if (find_physical_key(key) == nullptr) return std::nullopt;
        state.held_keys.push_back(key);
    }
    return state;
}

}  // namespace host::libretro
