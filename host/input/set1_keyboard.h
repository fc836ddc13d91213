// A host's keyboard as an AT keyboard behind a translating controller: physical keys (by USB HID
// usage, see physical_keys.h) become scan-code set 1 bytes.
//
// Grey navigation keys carry the "fake shift" bytes a real keyboard wraps around them. We model
// a keyboard with Num Lock off (the state DOS games usually run in): no extra bytes unless a Shift
// is held, in which case the keyboard pretends to release it around the key (E0 AA / E0 B6 before
// the make, E0 2A / E0 36 after the break).
#pragma once

#include <vector>

#include "host/input/key_names.h"
#include "host/input/physical_keys.h"

namespace host {

class Set1Keyboard {
  public:
    // A key going down (or a typematic repeat of it). Empty for keys the PC keyboard lacks.
    ScanBytes press(KeyUsage key, bool repeat);
    ScanBytes release(KeyUsage key);
    // The window lost the focus: the break of every key still held, in the order pressed.
    std::vector<ScanBytes> release_all();

    bool held(KeyUsage key) const;
    // The keys down, in the order pressed. A host that goes back to a saved state puts back the
    // keys the machine had been told of then, so that what it sends next follows on from them.
    const std::vector<KeyUsage>& held_keys() const { return held_; }
    void set_held_keys(std::vector<KeyUsage> keys) { held_ = std::move(keys); }

  private:
    bool any_held(KeyUsage a, KeyUsage b) const { return held(a) || held(b); }
    void forget(KeyUsage key);

    std::vector<KeyUsage> held_;
};

// The keys a stream of set-1 bytes leaves down, each as its make (0xE0 and the code, or the
// code alone), in the order pressed: what a keyboard handler that keeps a table of keys down
// believes after reading them. The fake shifts around the grey keys and the Pause sequence leave
// nothing down.
class Set1KeysDown {
  public:
    void feed(std::uint8_t byte);
    const std::vector<ScanBytes>& down() const { return down_; }

  private:
    bool prefixed_ = false;
    int pause_bytes_left_ = 0;
    std::vector<ScanBytes> down_;
};

}  // namespace host
