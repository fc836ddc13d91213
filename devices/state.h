// Every variable of the devices, once: the keyboard handler's input flags and prefix byte, and the
// sound sequence that plays (how the list works: base/state_list.h).
#pragma once

#include <array>
#include <cstdint>

#include "base/state_list.h"

// The input flags, one byte each holding 0 or 1; the trace shows them in this order.
// clang-format off
#define VOSK_INPUT_FLAGS(VALUE)                                                                  \
    VALUE(running,      std::uint8_t, 1)                                                         \
    VALUE(pan_up,       std::uint8_t, 0)                                                         \
    VALUE(pan_down,     std::uint8_t, 0)                                                         \
    VALUE(pan_left,     std::uint8_t, 0)                                                         \
    VALUE(pan_right,    std::uint8_t, 0)                                                         \
    VALUE(move_up,      std::uint8_t, 0)                                                         \
    VALUE(move_down,    std::uint8_t, 0)                                                         \
    VALUE(move_left,    std::uint8_t, 0)                                                         \
    VALUE(move_right,   std::uint8_t, 0)                                                         \
    VALUE(speed_key,    std::uint8_t, 0)                                                         \
    VALUE(action_latch, std::uint8_t, 0)                                                         \
    VALUE(any_key,      std::uint8_t, 0)                                                         \
    VALUE(ghost_mode,   std::uint8_t, 0)

// `sound_seq` is null or points at the next entry of one of the sound sequences.
#define VOSK_DEVICES_STATE(VALUE, POINTER)                                                       \
    VOSK_INPUT_FLAGS(VALUE)                                                                      \
    VALUE(prev_scan,    std::uint8_t, 0)                                                         \
    POINTER(sound_seq,  const std::int16_t*, nullptr, sound_sequences)
// clang-format on

namespace vosk {

VOSK_DEVICES_STATE(VOSK_DECLARE_VALUE, VOSK_DECLARE_POINTER)

// The input flags by name and by place, in the order above; InputFlag names a place.
#define VOSK_FLAG_ENUMERATOR(name, type, load) name,
enum class InputFlag : std::uint8_t { VOSK_INPUT_FLAGS(VOSK_FLAG_ENUMERATOR) };
#undef VOSK_FLAG_ENUMERATOR

#define VOSK_FLAG_NAME(name, type, load) #name,
inline constexpr std::array input_flag_names = {VOSK_INPUT_FLAGS(VOSK_FLAG_NAME)};
#undef VOSK_FLAG_NAME

#define VOSK_FLAG_LOAD(name, type, load) type{load},
inline constexpr std::array input_flag_loads = {VOSK_INPUT_FLAGS(VOSK_FLAG_LOAD)};
#undef VOSK_FLAG_LOAD

constexpr std::size_t INPUT_FLAG_COUNT = input_flag_names.size();
extern const std::array<std::uint8_t*, INPUT_FLAG_COUNT> input_flags;

constexpr std::size_t flag_place(InputFlag flag) {
    return static_cast<std::size_t>(flag);
}

}  // namespace vosk
