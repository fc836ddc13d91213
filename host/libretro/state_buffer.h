// The frontend's save-state buffer: always the same size while a game is loaded (a frontend sizes
// its rewind and run-ahead buffers once), holding the state file of host/state/ from its first
// byte, zeros after it, and in its last bytes what the core keeps beside the machine: the state
// file's length and the keys the machine had been told were held (core_keyboard.h), so that a
// frontend that goes back to the state presses again what was pressed after it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "host/input/physical_keys.h"

namespace host::libretro {

// The core writes its state files uncompressed (core_game.h): 263 KiB, most of it the 256 KiB of
// video memory, plus 9 bytes for each key byte since the state's start point. 320 KiB leaves room
// for thousands of those; a state that does not fit is refused with a line in the log.
constexpr std::size_t kStateBufferSize = 320 * 1024;
// A state keeps at most this many held keys (more than any hand holds).
constexpr std::size_t kMostHeldKeys = 32;
constexpr std::size_t kStateTrailerSize = 4 + 1 + 2 * kMostHeldKeys;

// False, and `out` untouched, when the state file does not fit.
bool write_state_buffer(std::span<const std::uint8_t> state_file,
                        std::span<const KeyUsage> held_keys, std::span<std::uint8_t> out);

struct StateBuffer {
    std::span<const std::uint8_t> state_file;
    std::vector<KeyUsage> held_keys;
};
// nullopt for a buffer whose trailer is not the core's (too short, no state file or a length
// past its end, keys the PC keyboard lacks; so a buffer of zeros). The state file itself is checked
// when it is decoded.
std::optional<StateBuffer> read_state_buffer(std::span<const std::uint8_t> buffer);

}  // namespace host::libretro
