/*
 * Keeps the timeline keys in one constant table, which callers can list whole or search by usage.
 */
#include "host/timeline/host_keys.h"

#include <array>

namespace host {
namespace {

constexpr std::array kHostKeys = {
    HostKey{0x3B, "F2", HostAction::quick_save},
    HostKey{0x3D, "F4", HostAction::quick_load},
    HostKey{0x3E, "F5", HostAction::slot_1},
    HostKey{0x3F, "F6", HostAction::slot_2},
    HostKey{0x40, "F7", HostAction::slot_3},
    HostKey{0x41, "F8", HostAction::slot_4},
    HostKey{0x2A, "Backspace", HostAction::rewind},
    HostKey{usage::kPause, "Pause", HostAction::pause},
    HostKey{0x43, "F10", HostAction::frame_advance},
    HostKey{0x2F, "[", HostAction::seek_back_seconds},
    HostKey{0x30, "]", HostAction::seek_forward_seconds},
    HostKey{0x4B, "Page Up", HostAction::seek_back_minute},
    HostKey{0x4E, "Page Down", HostAction::seek_forward_minute},
    HostKey{0x4A, "Home", HostAction::seek_start},
    HostKey{0x2D, "-", HostAction::slower},
    HostKey{0x2E, "=", HostAction::faster},
};

}  // namespace

// The span views static storage, so it stays valid for the whole run.
std::span<const HostKey> host_keys() {
    return kHostKeys;
}

// Scans from the top and the first match wins, so a usage entered twice would keep its earlier
// action. 0x2A gives rewind; a usage outside the table gives nullopt.
std::optional<HostAction> host_action_for(KeyUsage usage) {
    for (const HostKey& key : kHostKeys) {
        if (key.usage == usage) return key.action;
    }
    return std::nullopt;
}

}  // namespace host
