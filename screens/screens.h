// The title screen and the level screen: small loops of their own outside the frame loop.
#pragma once

namespace vosk {

extern const char level_caption[];

void title_screen();
void level_screen();

}  // namespace vosk
