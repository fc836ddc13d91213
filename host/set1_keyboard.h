// The window's keyboard as an AT keyboard behind a translating controller: physical keys (SDL
// scancodes) become scan-code set 1 bytes.
//
// Grey navigation keys carry the "fake shift" bytes a real keyboard wraps around them. We model
// a keyboard with Num Lock off (the state DOS games usually run in): no extra bytes unless a Shift
// is held, in which case the keyboard pretends to release it around the key (E0 AA / E0 B6 before
// the make, E0 2A / E0 36 after the break).
#pragma once

#include <SDL_scancode.h>

#include <vector>

#include "host/key_names.h"

namespace host {

class Set1Keyboard {
  public:
    // A key going down (or a typematic repeat of it). Empty for keys the PC keyboard lacks.
    ScanBytes press(SDL_Scancode key, bool repeat);
    ScanBytes release(SDL_Scancode key);
    // The window lost the focus: the break of every key still held, in the order pressed.
    std::vector<ScanBytes> release_all();

  private:
    bool held(SDL_Scancode key) const;
    void forget(SDL_Scancode key);

    std::vector<SDL_Scancode> held_;
};

}  // namespace host
