// The walk over every variable of the game, module by module in a fixed order: shell, video,
// world, devices, screens, each in the order of its list. How to write a visitor:
// base/state_list.h.
#pragma once

#include "data/title_picture.h"
#include "devices/keyboard.h"
#include "devices/sound.h"
#include "devices/state.h"
#include "screens/state.h"
#include "shell/state.h"
#include "video/state.h"
#include "world/state.h"

namespace vosk {

// The load value is a temporary of the variable's type, alive for the call.
template <typename Visitor>
void visit_game_state(Visitor&& visitor) {
#define VOSK_VISIT_VALUE(name, type, load, ...) \
    visitor.value(#name, name, type{load}, Range{__VA_ARGS__});
#define VOSK_VISIT_POINTER(name, type, load, table) \
    visitor.pointer(#name, name, static_cast<type>(load), table);
    VOSK_SHELL_STATE(VOSK_VISIT_VALUE, VOSK_VISIT_POINTER)
    VOSK_VIDEO_STATE(VOSK_VISIT_VALUE, VOSK_VISIT_POINTER)
    VOSK_WORLD_STATE(VOSK_VISIT_VALUE, VOSK_VISIT_POINTER)
    VOSK_DEVICES_STATE(VOSK_VISIT_VALUE, VOSK_VISIT_POINTER)
    VOSK_SCREENS_STATE(VOSK_VISIT_VALUE, VOSK_VISIT_POINTER)
#undef VOSK_VISIT_VALUE
#undef VOSK_VISIT_POINTER
}

}  // namespace vosk
