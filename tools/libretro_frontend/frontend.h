// A small libretro frontend for the tests and the timing run: it loads a copy of the core of its
// own (as RetroArch loads a second instance for run-ahead), starts it with no content, and runs it
// frame by frame with keys through the keyboard callback (delivered while the core polls, as
// RetroArch does), keys held down (RETRO_DEVICE_KEYBOARD) and RetroPad controls, keeping the last
// picture and all the sound.
#pragma once

#include <libretro.h>

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace libretro_frontend {

struct Descriptor {
    unsigned device, index, id;
    std::string description;
};

struct ControllerType {
    std::string name;
    unsigned device;
};

struct MemoryBlock {
    std::uint64_t flags;
    std::uint8_t* bytes;
    std::size_t size;
};

struct KeyPress {
    std::uint64_t retrace;
    unsigned retro_key;
    bool down;
};

// A key script's named keys as keyboard-callback events, through the shared key table and the
// core's retro_key table.
std::vector<KeyPress> key_presses(const std::string& script);

class Frontend {
  public:
    // Loads a copy of `core` at `copy` (a path of its own for each instance). The game's calendar
    // is `calendar_time` (MRVOSK_TIME), or left to the core; `options` are the core options set
    // (RETRO_ENVIRONMENT_GET_VARIABLE). Port 1 is then a plain RetroPad, as RetroArch makes it.
    Frontend(const std::string& core, const std::string& copy,
             std::optional<std::int64_t> calendar_time,
             std::map<std::string, std::string> options = {});
    ~Frontend();
    Frontend(const Frontend&) = delete;
    Frontend& operator=(const Frontend&) = delete;

    // Delivered through the keyboard callback during the next run's input poll.
    void key_event(unsigned retro_key, bool down) { events_.push_back({0, retro_key, down}); }
    // What RETRO_DEVICE_KEYBOARD answers for the key from now on.
    void hold_key(unsigned retro_key, bool down) { held_keys_[retro_key] = down; }
    // What RETRO_DEVICE_JOYPAD (id) or RETRO_DEVICE_ANALOG (index, id) answers from now on.
    void set_button(unsigned id, bool down) { buttons_[id] = down; }
    void set_axis(unsigned index, unsigned id, std::int16_t value) { axes_[{index, id}] = value; }
    // retro_set_controller_port_device for port 1, as a player's pick of its Device Type.
    void set_controller(unsigned device);
    // A core option changed, as from RetroArch's menu (RETRO_ENVIRONMENT_GET_VARIABLE_UPDATE).
    void set_option(const std::string& key, const std::string& value);
    // The core's options and their choices (RETRO_ENVIRONMENT_SET_VARIABLES), by key.
    const std::map<std::string, std::string>& option_choices() const { return option_choices_; }
    // Whether the frontend will show the next frames (RETRO_ENVIRONMENT_GET_AUDIO_VIDEO_ENABLE).
    void set_showing(bool showing) { showing_ = showing; }

    // One retro_run.
    void run();
    // retro_reset: the game starts again; the count of runs with it.
    void reset();
    // Runs until after retro_run number `runs`, the script's events at their retraces.
    void run_script_to(std::span<const KeyPress> script, std::uint64_t runs);

    std::uint64_t runs() const { return runs_; }
    // After an unserialize: the core stands at the state's retrace, and the count goes with it.
    void rewind_runs_to(std::uint64_t runs) { runs_ = runs; }
    // The last picture the core gave, 0x??RRGGBB words (320 x 200).
    const std::vector<std::uint32_t>& picture() const { return picture_; }
    // Every sample so far, left and right interleaved.
    const std::vector<std::int16_t>& sound() const { return sound_; }
    bool shutdown_asked() const { return shutdown_asked_; }
    bool frame_was_duplicate() const { return duplicate_; }
    retro_system_av_info av_info();
    const std::vector<Descriptor>& descriptors() const { return descriptors_; }
    // The blocks the core offers to memory views (RETRO_ENVIRONMENT_SET_MEMORY_MAPS), and its
    // system RAM (retro_get_memory_data).
    const std::vector<MemoryBlock>& memory_maps() const { return memory_maps_; }
    std::span<std::uint8_t> system_ram();
    // Port 1's types, as the core declared them (RETRO_ENVIRONMENT_SET_CONTROLLER_INFO).
    const std::vector<ControllerType>& controller_types() const { return controller_types_; }

    std::size_t serialize_size();
    std::vector<std::uint8_t> serialize();
    bool unserialize(std::span<const std::uint8_t> state);

  private:
    struct Calls;
    static Frontend* current;
    struct Current {
        explicit Current(Frontend* front_end) { current = front_end; }
        ~Current() { current = nullptr; }
    };

    static bool environment(unsigned command, void* data);
    static void video(const void* data, unsigned width, unsigned height, std::size_t pitch);
    static std::size_t audio_batch(const std::int16_t* data, std::size_t frames);
    static void input_poll();
    static std::int16_t input_state(unsigned port, unsigned device, unsigned index, unsigned id);

    void* library_ = nullptr;
    Calls* calls_ = nullptr;
    retro_keyboard_event_t keyboard_callback_ = nullptr;
    std::vector<KeyPress> events_;
    std::map<unsigned, bool> held_keys_;
    std::map<unsigned, bool> buttons_;
    std::map<std::pair<unsigned, unsigned>, std::int16_t> axes_;
    bool showing_ = true;
    std::uint64_t runs_ = 0;
    std::vector<std::uint32_t> picture_;
    std::vector<std::int16_t> sound_;
    std::vector<Descriptor> descriptors_;
    std::vector<ControllerType> controller_types_;
    std::vector<MemoryBlock> memory_maps_;
    std::map<std::string, std::string> options_;
    std::map<std::string, std::string> option_choices_;
    bool options_changed_ = false;
    bool shutdown_asked_ = false;
    bool duplicate_ = false;
    bool no_game_ = false;
};

}  // namespace libretro_frontend
