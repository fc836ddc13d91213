#include "world/state.h"

#include "data/title_picture.h"

namespace vosk {

// Constant-initialised: the title picture is already in the map when the start-up redraw shows it.
VOSK_WORLD_STATE(VOSK_DEFINE_VALUE, VOSK_DEFINE_POINTER)

}  // namespace vosk
