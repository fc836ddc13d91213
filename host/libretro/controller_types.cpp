/*
 * Holds the constant tables that describe port 1's device types to the frontend, and maps a device
 * id to what plays the port.
 */
#include "host/libretro/controller_types.h"

#include <array>

namespace host::libretro {
namespace {

constexpr std::array<retro_controller_description, 2> kPortTypes = {{
    {"Keyboard", kKeyboardDevice},
    {"RetroPad", kRetroPadDevice},
}};

// The entry with null types ends the list.
constexpr std::array<retro_controller_info, 2> kPorts = {{
    {kPortTypes.data(), kPortTypes.size()},
    {nullptr, 0},
}};

}  // namespace

const retro_controller_info* controller_info() {
    return kPorts.data();
}

PortPlay port_play_of(unsigned device) {
    return device == kRetroPadDevice ? PortPlay::retro_pad : PortPlay::keyboard;
}

}  // namespace host::libretro
