// The frontend's keyboard and pads as the PC keyboard's bytes, one retrace at a time.
//
// A frontend reports keys two ways: events through the keyboard callback (in order, so a tap
// shorter than a frame still reaches the game), and the state of every key when asked
// (RETRO_DEVICE_KEYBOARD, which RetroArch also records, replays and sends over netplay). The pads
// hold keys of their own (host/input/gamepad.h). A key is down for the PC while any of the three
// holds it; the bytes of a retrace are the callback's events in order, then the releases and
// presses that the polled keys and the pads make, through one Set1Keyboard.
//
// What the machine has been told is held goes with a saved state (held_keys): a frontend that
// runs ahead and comes back, or rewinds, finds it as the machine had it, so a key pressed during
// a frame that was run and then taken back is pressed again.
#pragma once

#include <mutex>
#include <span>
#include <vector>

#include "host/input/gamepad.h"
#include "host/input/set1_keyboard.h"

namespace host::libretro {

class CoreKeyboard {
  public:
    // From the frontend's keyboard callback, on any thread.
    void key_event(KeyUsage key, bool down);
    // At each retro_run: `polled` the keys the frontend says are down, `pads` the keys the pads
    // hold. Returns the bytes for this retrace, each key's bytes as one entry.
    std::vector<ScanBytes> take_retrace(std::span<const KeyUsage> polled,
                                        std::span<const KeyUsage> pads);

    // The events not yet taken count as played (a copy whose state was just loaded played them):
    // they say what the callback holds, and send nothing.
    void skip_events();

    const std::vector<KeyUsage>& held_keys() const { return keyboard_.held_keys(); }
    void set_held_keys(std::vector<KeyUsage> keys) { keyboard_.set_held_keys(std::move(keys)); }

  private:
    // The events this retrace plays, taken from the queue.
    std::vector<KeyChange> take_events();
    void note_event(const KeyChange& event);

    std::mutex events_mutex_;
    std::vector<KeyChange> events_;
    // Keys down by the callback's events; the frontend's, not the machine's, so no state has it.
    std::vector<KeyUsage> by_events_;
    Set1Keyboard keyboard_;
};

}  // namespace host::libretro
