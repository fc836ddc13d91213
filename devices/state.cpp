#include "devices/state.h"

namespace vosk {

VOSK_DEVICES_STATE(VOSK_DEFINE_VALUE, VOSK_DEFINE_POINTER)

}  // namespace vosk
