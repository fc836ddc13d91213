/*
 * Defines the shell's variables from their list, initialised at compile time.
 */
#include "shell/state.h"

namespace vosk {

VOSK_SHELL_STATE(VOSK_DEFINE_VALUE, VOSK_DEFINE_POINTER)

}  // namespace vosk
