/*
 * Keeps a list of open SDL controllers in step with the device events and turns their buttons and
 * axes into PadState values. handle_event adds and drops entries in pads_, and read polls whatever
 * is open at that moment. Button and axis events are switched off from the start, so polling is
 * how input gets out of here. If the subsystem fails to start, the list stays empty and read
 * returns no states.
 */
#include "host/sdl/sdl_gamepads.h"

#include <algorithm>
#include <cstdio>
#include <span>

namespace host {
namespace {

// The instance id stays with a pad while it is connected, whereas a device index can shift as
// other pads come and go; so open pads are matched by instance.
SDL_JoystickID instance_of(SDL_GameController* pad) {
    return SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
}

PadState state_of(SDL_GameController* pad) {
    auto button = [pad](SDL_GameControllerButton b) {
        return SDL_GameControllerGetButton(pad, b) != 0;
    };
    // Values stay in SDL's own range: -32768 to 32767 for a stick, 0 to 32767 for the trigger.
    auto axis = [pad](SDL_GameControllerAxis a) { return int{SDL_GameControllerGetAxis(pad, a)}; };
    PadState state;
    state.dpad_up = button(SDL_CONTROLLER_BUTTON_DPAD_UP);
    state.dpad_down = button(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    state.dpad_left = button(SDL_CONTROLLER_BUTTON_DPAD_LEFT);
    state.dpad_right = button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    state.a = button(SDL_CONTROLLER_BUTTON_A);
    state.back = button(SDL_CONTROLLER_BUTTON_BACK);
    state.start = button(SDL_CONTROLLER_BUTTON_START);
    state.right_shoulder = button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);
    state.left_x = axis(SDL_CONTROLLER_AXIS_LEFTX);
    state.left_y = axis(SDL_CONTROLLER_AXIS_LEFTY);
    state.right_x = axis(SDL_CONTROLLER_AXIS_RIGHTX);
    state.right_y = axis(SDL_CONTROLLER_AXIS_RIGHTY);
    state.right_trigger = axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT);
    return state;
}

// The state is read once a retrace; these events would only fill the queue.
constexpr Uint32 kInputEvents[] = {
    SDL_CONTROLLERAXISMOTION, SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLERBUTTONUP, SDL_JOYAXISMOTION,
    SDL_JOYBALLMOTION,        SDL_JOYHATMOTION,         SDL_JOYBUTTONDOWN,      SDL_JOYBUTTONUP};
// Pads coming and going.
constexpr Uint32 kDeviceEvents[] = {SDL_JOYDEVICEADDED, SDL_JOYDEVICEREMOVED,
                                    SDL_CONTROLLERDEVICEADDED, SDL_CONTROLLERDEVICEREMOVED};

void set_events(std::span<const Uint32> types, int state) {
    for (Uint32 type : types) SDL_EventState(type, state);
}

}  // namespace

SdlGamepads::SdlGamepads() {
    started_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    if (!started_) {
        std::fprintf(stderr, "mrvosk: warning: no gamepads (%s)\n", SDL_GetError());
        return;
    }
    set_events(kInputEvents, SDL_IGNORE);
}

SdlGamepads::~SdlGamepads() {
    // The handles belong to the subsystem, so they are closed before it is shut down.
    for (SDL_GameController* pad : pads_) SDL_GameControllerClose(pad);
    if (started_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void SdlGamepads::open(int device_index) {
    if (!SDL_IsGameController(device_index)) return;
    const SDL_JoystickID instance = SDL_JoystickGetDeviceInstanceID(device_index);
    // A pad announced again while open is skipped; a second entry would make read report it twice,
    // and close removes just one.
    for (SDL_GameController* pad : pads_) {
        if (instance_of(pad) == instance) return;
    }
    if (SDL_GameController* pad = SDL_GameControllerOpen(device_index)) pads_.push_back(pad);
}

void SdlGamepads::close(SDL_JoystickID instance) {
    const auto gone = std::find_if(pads_.begin(), pads_.end(), [instance](SDL_GameController* p) {
        return instance_of(p) == instance;
    });
    if (gone == pads_.end()) return;
    SDL_GameControllerClose(*gone);
    pads_.erase(gone);
}

// The two events carry different numbers in the same field: a device index when a pad is added, an
// instance id when it is removed. Swapping them would open or close the wrong pad.
bool SdlGamepads::handle_event(const SDL_Event& event) {
    if (event.type == SDL_CONTROLLERDEVICEADDED) {
        open(event.cdevice.which);
    } else if (event.type == SDL_CONTROLLERDEVICEREMOVED) {
        close(event.cdevice.which);
    } else {
        return false;
    }
    return true;
}

// States come in the order the pads were opened. Closing one moves the later ones up a place, so
// an index does not identify a pad from one call to the next.
std::vector<PadState> SdlGamepads::read() const {
    std::vector<PadState> states;
    states.reserve(pads_.size());
    for (SDL_GameController* pad : pads_) states.push_back(state_of(pad));
    return states;
}

void SdlGamepads::set_listening(bool listening) {
    if (!started_) return;
    // With every joystick event ignored SDL stops updating the joysticks (and so stops polling
    // them while it waits for events); pads plugged in or out meanwhile are found on the way back.
    set_events(kDeviceEvents, listening ? SDL_ENABLE : SDL_IGNORE);
    // Turning listening on again enables just the device events; the input events stay ignored, as
    // the constructor left them.
    if (!listening) SDL_JoystickEventState(SDL_IGNORE);
}

}  // namespace host
