/*
 * Defines the listed variables and a table of flag addresses, whose index i matches
 * input_flag_names[i].
 */
#include "devices/state.h"

namespace vosk {

VOSK_DEVICES_STATE(VOSK_DEFINE_VALUE, VOSK_DEFINE_POINTER)

#define VOSK_FLAG_ADDRESS(name, type, load) &name,
const std::array<std::uint8_t*, INPUT_FLAG_COUNT> input_flags = {
    VOSK_INPUT_FLAGS(VOSK_FLAG_ADDRESS)};
#undef VOSK_FLAG_ADDRESS

}  // namespace vosk
