// The other copies of this core in the same process, and which of them leads this one.
//
// RetroArch runs ahead in a second instance by loading a second copy of the .so: each frame it
// runs the first copy for real and unseen, and the second copy runs the frame that is shown, one
// retrace ahead; whenever the polled input changes, it saves the first copy's state into a buffer
// and loads that into the second. But the keyboard callback is one for the whole frontend, the
// one the second copy registered last: the first copy, whose frames are the game, would never
// hear a key event, and a tap shorter than a frame or Pause, which the polled keyboard never
// shows, would be lost.
//
// So a copy that has been given the state another copy saved (the same buffer, with no run or
// load in that copy since) is led by it: it plays the key events it hears itself, for the frames
// it shows, and hands them to its leader too, for the game. Two copies that only share a process
// (the tests' frontend plays two games side by side) never hand over anything. Besides the retro_
// calls each copy exports two names for this (exports.map).
#pragma once

namespace host::libretro {

using KeyEventEntry = void (*)(bool down, unsigned retro_key);

class Leader {
  public:
    Leader() = default;
    ~Leader();
    Leader(const Leader&) = delete;
    Leader& operator=(const Leader&) = delete;

    // After this copy was given `buffer` to load: looks for the other copy whose last call was
    // saving its state into `buffer`, and follows it, or no copy.
    void follow_the_saver_of(const void* buffer);
    void follow_nobody();
    // The leader's key entry, or null where this copy leads itself.
    KeyEventEntry key_event() const { return key_event_; }

  private:
    void* library_ = nullptr;
    bool (*saved_into_)(const void*) = nullptr;
    KeyEventEntry key_event_ = nullptr;
};

}  // namespace host::libretro
