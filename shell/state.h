// Every variable of the shell, once: the frame loop's state, the frame-rate figures, the camera and
// the keyboard vector found at start-up (how the list works: base/state_list.h).
#pragma once

#include <cstdint>

#include "base/state_list.h"
#include "video/hardware.h"

namespace vosk {

// The camera tile stays within these (from 0), so the page (21 x 13 tiles) ends at map column and
// row 60, the last of the maze. The tile strips the camera draws are read from the map unchecked.
constexpr std::int16_t MAX_TILE_X = 40;
constexpr std::int16_t MAX_TILE_Y = 48;

}  // namespace vosk

// clang-format off
#define VOSK_SHELL_STATE(VALUE, POINTER)                                                         \
    VALUE(level_number,          std::uint8_t,  0)                                               \
    VALUE(level_clear_state,     std::uint8_t,  0)                                               \
    VALUE(caught_state,          std::uint8_t,  0)                                               \
    VALUE(fade_state,            std::uint8_t,  0)                                               \
    VALUE(frame_counter,         std::uint8_t,  0)                                               \
    VALUE(blink_counter,         std::uint8_t,  0)                                               \
    VALUE(camera_idle_frames,    std::int16_t,  0)                                               \
    VALUE(actors_enabled,        std::uint8_t,  0)                                               \
    VALUE(fps_last_clock,        std::uint16_t, 0)                                               \
    VALUE(fps_elapsed_ms,        std::int16_t,  0)                                               \
    VALUE(fps_frames,            std::int16_t,  0)                                               \
    VALUE(last_fps,              std::int16_t,  0)                                               \
    VALUE(camera_tile_x,         std::int16_t,  0, 0, MAX_TILE_X)                                \
    VALUE(camera_tile_y,         std::int16_t,  0, 0, MAX_TILE_Y)                                \
    VALUE(fine_scroll_x,         std::int16_t,  0)                                               \
    VALUE(fine_scroll_y,         std::int16_t,  0)                                               \
    VALUE(follow_prev_fine_x,    std::int16_t,  0)                                               \
    VALUE(follow_prev_fine_y,    std::int16_t,  0)                                               \
    VALUE(camera_px_x,           std::int16_t,  0)                                               \
    VALUE(camera_px_y,           std::int16_t,  0)                                               \
    POINTER(saved_keyboard_vector, hw::InterruptHandler, nullptr, game_interrupt_handlers)
// clang-format on

namespace vosk {

// Each row becomes one extern declaration here, and shell/state.cpp expands the same rows into the
// definitions, so names and types cannot drift apart. In level_clear_state, caught_state and
// fade_state, 0 means that nothing is in progress. The frame counter is one byte, and its wrap
// from 255 to 0 keeps odd and even passes alternating. The camera's position on an axis is its
// tile times 16 plus the fine offset: tile 32 with offset 5 is map pixel 517. After a camera step
// the offset lies in 0..15, except at the far map limit, where it may stay at 16.
VOSK_SHELL_STATE(VOSK_DECLARE_VALUE, VOSK_DECLARE_POINTER)

}  // namespace vosk
