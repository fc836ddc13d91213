/*
 * Defines the glyph map, all zeros until build_glyph_map fills it.
 */
#include "screens/state.h"

namespace vosk {

VOSK_SCREENS_STATE(VOSK_DEFINE_VALUE, VOSK_DEFINE_POINTER)

}  // namespace vosk
