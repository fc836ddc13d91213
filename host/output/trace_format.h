// The trace's JSON Lines records, one object per line, fields in a fixed order:
//
//   {"type":"level","level_number":..,"player_start_x":..,"player_start_y":..,"exit_tile_x":..,
//    "exit_tile_y":..,"rng":..,"map":"<8192 lowercase hex digits, row by row>","actors":[..]}
//   {"type":"pass","retrace":..,"frame_counter":..,"level_number":..,"level_clear_state":..,
//    "caught_state":..,"fade_state":..,"actors_enabled":..,"camera_idle_frames":..,
//    "camera_tile_x":..,"camera_tile_y":..,"fine_scroll_x":..,"fine_scroll_y":..,
//    "items_collected":..,"rng":..,"running":..,"pan_up":.., ... ,"ghost_mode":..,
//    "sound":{"name":"seq_pickup","index":2} or null,"actors":[..]}
//
// Each actor is [kind,x,y,prev_x,prev_y,vx,vy,facing,frame,anim_tick], all 16 slots in order;
// `rng` is the generator's 32-bit state as an unsigned decimal number.
#pragma once

#include <cstdint>
#include <string>

#include "shell/trace.h"

namespace host {

std::string format_level_record(const vosk::StateSnapshot& state);
std::string format_pass_record(const vosk::StateSnapshot& state, std::uint64_t retrace);

}  // namespace host
