// The window's gamepads through SDL's GameController API (any pad SDL has a mapping for, with
// the Xbox layout's names): opened as they are plugged in, closed as they go, and read once a
// retrace for the player's path, which turns their controls into keys (GamepadKeys).
#pragma once

#include <SDL.h>

#include <vector>

#include "host/input/gamepad.h"

namespace host {

class SdlGamepads {
  public:
    // Starts SDL's game controller subsystem; the pads already plugged in arrive as
    // SDL_CONTROLLERDEVICEADDED events. Without it, warns once and there are no pads.
    SdlGamepads();
    ~SdlGamepads();
    SdlGamepads(const SdlGamepads&) = delete;
    SdlGamepads& operator=(const SdlGamepads&) = delete;

    // A pad plugged in or out; false for any other event.
    bool handle_event(const SDL_Event& event);
    // The state of every pad plugged in.
    std::vector<PadState> read() const;
    // While the game is paused no pad is read: SDL can then wait for events instead of polling
    // the joysticks every few milliseconds.
    void set_listening(bool listening);

  private:
    void open(int device_index);
    void close(SDL_JoystickID instance);

    bool started_ = false;
    std::vector<SDL_GameController*> pads_;
};

}  // namespace host
