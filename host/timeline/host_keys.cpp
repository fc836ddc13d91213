/*
 * Ties each host key to its action, printed name and help text in one constant table, and looks it
 * up by key or by action. Both lookups scan from the top and stop at the first match, so a usage
 * or action entered twice would answer with its upper row only.
 */
#include "host/timeline/host_keys.h"

#include <array>

namespace host {
namespace {

// Rows with the same help text must stay adjacent and be worded alike to share a help line, as the
// four slot keys do.
constexpr std::array kHostKeys = {
    HostKey{0x3B, "F2", HostAction::quick_save, "quick save into the current slot"},
    HostKey{0x3D, "F4", HostAction::quick_load, "quick load from the current slot"},
    HostKey{0x3C, "F3", HostAction::undo_load,
            "undo the last quick load: back to where it was left, again to redo it"},
    HostKey{0x3A, "F1", HostAction::undo_save,
            "undo the last quick save: the slot as it was before, again to redo it"},
    HostKey{0x3E, "F5", HostAction::slot_1, "choose slot 1-4"},
    HostKey{0x3F, "F6", HostAction::slot_2, "choose slot 1-4"},
    HostKey{0x40, "F7", HostAction::slot_3, "choose slot 1-4"},
    HostKey{0x41, "F8", HostAction::slot_4, "choose slot 1-4"},
    HostKey{0x2A, "Backspace", HostAction::rewind, "(held) rewind"},
    HostKey{usage::kPause, "Pause", HostAction::pause,
            "pause and go on (so does minimizing the window)"},
    HostKey{0x43, "F10", HostAction::frame_advance, "one retrace on"},
    HostKey{0x2F, "[", HostAction::seek_back_seconds, "five seconds back, forward"},
    HostKey{0x30, "]", HostAction::seek_forward_seconds, "five seconds back, forward"},
    HostKey{0x4B, "Page Up", HostAction::seek_back_minute, "a minute back, forward"},
    HostKey{0x4E, "Page Down", HostAction::seek_forward_minute, "a minute back, forward"},
    HostKey{0x4A, "Home", HostAction::seek_start, "back to the start"},
    HostKey{0x2D, "-", HostAction::slower, "slower, faster"},
    HostKey{0x2E, "=", HostAction::faster, "slower, faster"},
    HostKey{0x4D, "End", HostAction::resume, "go on from where the window was last closed"},
    HostKey{0x49, "Insert", HostAction::overlay,
            "show or hide the frame counter and the game's keys held"},
};

}  // namespace

std::span<const HostKey> host_keys() {
    // The table has static storage, so the span stays valid however long a caller holds it.
    return kHostKeys;
}

bool acts_in_place(HostAction action) {
    switch (action) {
        case HostAction::pause:
        case HostAction::frame_advance:
        case HostAction::quick_save:
        case HostAction::slot_1:
        case HostAction::slot_2:
        case HostAction::slot_3:
        case HostAction::slot_4:
        case HostAction::overlay:
            return true;
        // Loads, undos, seeks, rewind, speed changes and resume end up here, and so does any new
        // action until it is listed above.
        default:
            return false;
    }
}

KeyUsage usage_for(HostAction action) {
    for (const HostKey& key : kHostKeys) {
        if (key.action == action) return key.usage;
    }
    // 0 stands for no key, so no row may use it as its usage.
    return 0;
}

std::optional<HostAction> host_action_for(KeyUsage usage) {
    for (const HostKey& key : kHostKeys) {
        if (key.usage == usage) return key.action;
    }
    // An empty result means the key is not one of the host's.
    return std::nullopt;
}

}  // namespace host
