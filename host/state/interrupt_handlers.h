// An interrupt vector or a variable holding a handler, saved as which handler it is: 0 the BIOS's
// IRET of an unhooked vector, 1 the BIOS keyboard handler, 2 and up the game's own handlers in
// the order of their table. A code means the same handler in every build, whatever its address.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/pc.h"

namespace host {

std::optional<std::uint8_t> interrupt_handler_code(platform::InterruptHandler handler);
std::optional<platform::InterruptHandler> interrupt_handler_at(std::uint8_t code);

}  // namespace host
