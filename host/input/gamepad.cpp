/*
 * Turns the state of the connected gamepads into key presses and releases. A fixed table binds pad
 * controls to keys, and each update works out which keys the pads want held now, compares that
 * with the set kept from the previous update, and returns just the differences. The kept set also
 * decides which threshold a stick or trigger must pass, so a reading hovering near one value does
 * not make the key flicker.
 */
#include "host/input/gamepad.h"

#include <algorithm>
#include <array>

namespace host {
namespace {

using enum PadControl;

// Several controls may share a key, which is then down while at least one of them is active. New
// presses are reported in this order.
constexpr std::array kBindings = {
    PadBinding{dpad_up, "KeyW"},
    PadBinding{dpad_down, "KeyS"},
    PadBinding{dpad_left, "KeyA"},
    PadBinding{dpad_right, "KeyD"},
    PadBinding{left_up, "KeyW"},
    PadBinding{left_down, "KeyS"},
    PadBinding{left_left, "KeyA"},
    PadBinding{left_right, "KeyD"},
    PadBinding{right_up, "ArrowUp"},
    PadBinding{right_down, "ArrowDown"},
    PadBinding{right_left, "ArrowLeft"},
    PadBinding{right_right, "ArrowRight"},
    PadBinding{a, "Space"},
    PadBinding{right_shoulder, "ShiftLeft"},
    PadBinding{right_trigger, "ShiftLeft"},
    PadBinding{back, "Escape"},
    PadBinding{start, "Enter"},
};

// Past the threshold in the given direction; a key already held uses the lower one.
bool beyond(int value, int direction, bool held) {
    // Up and left are the negative directions: a reading of -20000 times -1 becomes 20000, so one
    // comparison serves both sides.
    return value * direction >= (held ? kStickRelease : kStickPress);
}

bool active(const PadState& pad, PadControl control, bool held) {
    switch (control) {
        case dpad_up:
            return pad.dpad_up;
        case dpad_down:
            return pad.dpad_down;
        case dpad_left:
            return pad.dpad_left;
        case dpad_right:
            return pad.dpad_right;
        case left_up:
            return beyond(pad.left_y, -1, held);
        case left_down:
            return beyond(pad.left_y, 1, held);
        case left_left:
            return beyond(pad.left_x, -1, held);
        case left_right:
            return beyond(pad.left_x, 1, held);
        case right_up:
            return beyond(pad.right_y, -1, held);
        case right_down:
            return beyond(pad.right_y, 1, held);
        case right_left:
            return beyond(pad.right_x, -1, held);
        case right_right:
            return beyond(pad.right_x, 1, held);
        case a:
            return pad.a;
        case right_shoulder:
            return pad.right_shoulder;
        case right_trigger:
            return pad.right_trigger >= (held ? kTriggerRelease : kTriggerPress);
        case back:
            return pad.back;
        case start:
            return pad.start;
    }
    return false;
}

// The key of each binding, looked up in the key table once rather than at every retrace.
const std::array<KeyUsage, kBindings.size()>& binding_keys() {
    static const std::array<KeyUsage, kBindings.size()> keys = [] {
        std::array<KeyUsage, kBindings.size()> found{};
        for (std::size_t i = 0; i < kBindings.size(); ++i) {
            // The lookup result is dereferenced directly, so a code added to kBindings must be in
            // the key table.
            found[i] = find_physical_key(kBindings[i].dom_code)->usage;
        }
        return found;
    }();
    return keys;
}

}  // namespace

bool GamepadKeys::holds(KeyUsage key) const {
    return std::find(held_.begin(), held_.end(), key) != held_.end();
}

// With no pads nothing is wanted, so every held key is released.
std::vector<KeyChange> GamepadKeys::update(std::span<const PadState> pads) {
    std::vector<KeyUsage> wanted;
    for (std::size_t i = 0; i < kBindings.size(); ++i) {
        const PadBinding& binding = kBindings[i];
        const KeyUsage key = binding_keys()[i];
        if (std::find(wanted.begin(), wanted.end(), key) != wanted.end()) continue;
        // Held belongs to the key, not the control: if the d-pad holds KeyW, the left stick
        // already gets the release threshold.
        const bool held = holds(key);
        for (const PadState& pad : pads) {
            if (active(pad, binding.control, held)) {
                wanted.push_back(key);
                break;
            }
        }
    }
    std::vector<KeyChange> changes;
    // Releases go before presses.
    for (const KeyUsage key : held_) {
        if (std::find(wanted.begin(), wanted.end(), key) == wanted.end()) {
            changes.push_back({key, false});
        }
    }
    for (const KeyUsage key : wanted) {
        if (!holds(key)) changes.push_back({key, true});
    }
    // Replaced last, because holds() above must still see the previous set.
    held_ = std::move(wanted);
    return changes;
}

}  // namespace host
