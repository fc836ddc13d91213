// The keys the window and the page keep for themselves to work the timeline: quick save and load
// with their slots, rewind, pause and frame advance, and the player's seeks and speeds. They are
// keys the game has no use for, and they never reach it. One table for both hosts, by USB HID
// usage (SDL's scancode; the page finds the usage by the browser's key code).
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "host/input/physical_keys.h"

namespace host {

enum class HostAction {
    quick_save,
    quick_load,
    undo_load,
    undo_save,
    slot_1,
    slot_2,
    slot_3,
    slot_4,
    rewind,  // while held
    pause,
    frame_advance,
    seek_back_seconds,
    seek_forward_seconds,
    seek_back_minute,
    seek_forward_minute,
    seek_start,
    slower,
    faster,
    resume,   // the state the window kept when it last closed
    overlay,  // the frame counter and the keys held, shown or hidden
};

struct HostKey {
    KeyUsage usage;
    std::string_view name;  // as the README and the page's help write it
    HostAction action;
    // What it does, as --help says it; keys next to each other with the same text share a line.
    std::string_view help = {};
};

std::span<const HostKey> host_keys();
// Whether the action leaves the machine where it stands (pause, frame advance, a quick save and
// the choice of its slot), so that it can act while the machine stands still.
bool acts_in_place(HostAction action);
std::optional<HostAction> host_action_for(KeyUsage usage);
// The key that does `action` (0 for none): the table read the other way, for what presses one.
KeyUsage usage_for(HostAction action);

// How far the seek keys go, in retraces (70.086 a second).
constexpr std::uint64_t kSeekSecondsRetraces = 5 * 70;
constexpr std::uint64_t kSeekMinuteRetraces = 4205;

}  // namespace host
