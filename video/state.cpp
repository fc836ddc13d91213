/*
 * Expands the header's variable list again, this time with the defining macros.
 */
#include "video/state.h"

namespace vosk {

VOSK_VIDEO_STATE(VOSK_DEFINE_VALUE, VOSK_DEFINE_POINTER)

}  // namespace vosk
