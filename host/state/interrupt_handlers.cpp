/*
 * Turns a handler into its one-byte code and back: the two BIOS handlers are compared first, and
 * the game's own are looked up in vosk::game_interrupt_handlers with their index moved up by 2, so
 * index 3 is code 5.
 */
#include "host/state/interrupt_handlers.h"

#include "devices/keyboard.h"

namespace host {
namespace {

constexpr std::uint8_t kBiosUnhooked = 0;
constexpr std::uint8_t kBiosKeyboard = 1;
constexpr std::uint8_t kFirstGameHandler = 2;

}  // namespace

std::optional<std::uint8_t> interrupt_handler_code(platform::InterruptHandler handler) {
    if (handler == platform::bios_unhooked_handler()) return kBiosUnhooked;
    if (handler == platform::bios_keyboard_handler()) return kBiosKeyboard;
    const std::optional<std::int32_t> index = vosk::game_interrupt_handlers.index_of(handler);
    // An index of -1 would come out as code 1, the BIOS keyboard handler.
    if (!index || *index < 0) return std::nullopt;
    return static_cast<std::uint8_t>(kFirstGameHandler + *index);
}

std::optional<platform::InterruptHandler> interrupt_handler_at(std::uint8_t code) {
    if (code == kBiosUnhooked) return platform::bios_unhooked_handler();
    if (code == kBiosKeyboard) return platform::bios_keyboard_handler();
    const std::optional<platform::InterruptHandler> handler =
        vosk::game_interrupt_handlers.pointer_at(code - kFirstGameHandler);
    if (!handler || *handler == nullptr) return std::nullopt;
    return *handler;
}

}  // namespace host
