// mrvosk_libretro.so: the game as a libretro core. One retro_run is one vertical retrace of the
// emulated PC; the picture is the scan-out's, the sound the speaker's synthesis, the keys those
// of the shared key table, and the game runs on a stack of its own (game_fiber.h).
//
// Everything here is the state of one core: a frontend that wants a second instance (RetroArch's
// run-ahead does) loads a second copy of the .so, and the version script keeps every name but
// the retro_ calls inside each copy, so two copies share nothing.
#include <libretro.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/base/errors.h"
#include "host/libretro/controller_types.h"
#include "host/libretro/core_game.h"
#include "host/libretro/core_keyboard.h"
#include "host/libretro/core_options.h"
#include "host/libretro/memory_map.h"
#include "host/libretro/other_copies.h"
#include "host/libretro/retro_keys.h"
#include "host/libretro/retro_pad.h"
#include "host/libretro/state_buffer.h"
#include "host/session/runs.h"
#include "platform/display_timeline.h"

namespace {

using host::libretro::CoreGame;

retro_environment_t environment = nullptr;
retro_video_refresh_t video_refresh = nullptr;
retro_audio_sample_batch_t audio_batch = nullptr;
retro_input_poll_t input_poll = nullptr;
retro_input_state_t input_state = nullptr;
retro_log_printf_t log_printf = nullptr;

std::unique_ptr<CoreGame> game;
// The game's variables for the frontend's memory views, while a game is loaded.
std::unique_ptr<host::libretro::MemoryMap> memory;
host::libretro::CoreKeyboard keyboard;
host::GamepadKeys pad_keys;
host::libretro::PortPlay port_play = host::libretro::PortPlay::keyboard;
host::libretro::CoreOptions options_set;
bool shutdown_asked = false;
// The buffers the state was saved into since the last run or load (a frontend may save one
// retrace twice, for run-ahead and for rewind); and the copy this one hands its key events to
// (other_copies.h).
std::vector<const void*> saved_into;
host::libretro::Leader leader;

constexpr unsigned kWidth = platform::Frame::kWidth;
constexpr unsigned kHeight = platform::Frame::kHeight;
constexpr std::size_t kPitch = kWidth * sizeof(std::uint32_t);

void log_line(retro_log_level level, const std::string& line) {
    if (log_printf != nullptr) {
        log_printf(level, "%s\n", line.c_str());
    } else {
        std::fprintf(stderr, "mrvosk: %s\n", line.c_str());
    }
}

// The game's own lines (its start line, the frame rate and the exit text) go to the log.
void log_game_text(std::string_view text) {
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        if (end > 0) log_line(RETRO_LOG_INFO, std::string(text.substr(0, end)));
        text.remove_prefix(std::min(end + 1, text.size()));
    }
}

// A key script loaded as content plays as --keys does (RetroArch -L CORE FILE.keys): a run
// RetroArch can repeat frame for frame.
std::optional<std::string> key_script_path;

// The calendar comes from the system clock when the game starts, as in the window; MRVOSK_TIME
// fixes it, as --time does, for runs that must repeat (the maze depends on it). It is read when
// the game is loaded, so a reset starts the same game again.
std::optional<std::int64_t> fixed_calendar;

void read_fixed_calendar() {
    fixed_calendar.reset();
    const char* time = std::getenv("MRVOSK_TIME");
    if (time == nullptr) return;
    char* end = nullptr;
    const long long seconds = std::strtoll(time, &end, 10);
    if (*time == '\0' || *end != '\0') {
        throw host::UsageError("MRVOSK_TIME: expected whole seconds, got " +
                               host::quoted_input(time));
    }
    fixed_calendar = seconds;
}

host::libretro::CoreOptions read_options_set() {
    return host::libretro::read_core_options([](const char* key) -> const char* {
        retro_variable variable{key, nullptr};
        return environment(RETRO_ENVIRONMENT_GET_VARIABLE, &variable) ? variable.value : nullptr;
    });
}

// MRVOSK_TIME wins over the maze seed option, as it is there for runs that must repeat.
host::Options core_options() {
    host::Options options;
    options.keys_path = key_script_path;
    options.calendar_time = fixed_calendar.value_or(
        options_set.maze_seed.value_or(static_cast<std::int64_t>(std::time(nullptr))));
    return options;
}

bool start_game() {
    options_set = read_options_set();
    try {
        const host::Options options = core_options();
        game = std::make_unique<CoreGame>(options, host::read_key_script(options), log_game_text);
    } catch (const std::exception& error) {
        log_line(RETRO_LOG_ERROR, error.what());
        return false;
    }
    keyboard.set_held_keys({});
    shutdown_asked = false;
    return true;
}

void take_key_event(bool down, unsigned retro_key) {
    if (const auto usage = host::libretro::usage_of_retro_key(retro_key)) {
        keyboard.key_event(*usage, down);
    }
}

void on_key(bool down, unsigned retro_key, std::uint32_t, std::uint16_t) {
    if (const host::libretro::KeyEventEntry lead = leader.key_event()) lead(down, retro_key);
    take_key_event(down, retro_key);
}

std::int16_t port_state(unsigned device, unsigned index, unsigned id) {
    return input_state(0, device, index, id);
}

// The keys found held count on the keyboard port only, the pad on the RetroPad port only
// (controller_types.h), so that a key RetroArch also binds to a pad button acts once.
std::vector<host::ScanBytes> read_input() {
    input_poll();
    const bool pad_plays = port_play == host::libretro::PortPlay::retro_pad;
    std::vector<host::KeyUsage> polled;
    if (!pad_plays) {
        for (const host::libretro::RetroKey& key : host::libretro::retro_keys()) {
            if (port_state(RETRO_DEVICE_KEYBOARD, 0, key.retro_key) != 0) {
                polled.push_back(key.usage);
            }
        }
    }
    const host::PadState pad =
        pad_plays ? host::libretro::read_retro_pad(port_state) : host::PadState{};
    pad_keys.update({&pad, 1});
    return keyboard.take_retrace(polled, pad_keys.held());
}

// RetroArch's remapping menu shows the pad's controls by what they do, and none where the pad is
// ignored.
// One block, big-endian (memory_map.h); the frontend may write into it, which the game never sees.
void describe_memory() {
    memory = std::make_unique<host::libretro::MemoryMap>();
    static retro_memory_descriptor block{};
    block.flags = RETRO_MEMDESC_BIGENDIAN | RETRO_MEMDESC_SYSTEM_RAM;
    block.ptr = memory->bytes().data();
    block.len = memory->bytes().size();
    block.addrspace = "GAME";
    static retro_memory_map map{&block, 1};
    environment(RETRO_ENVIRONMENT_SET_MEMORY_MAPS, &map);
}

void describe_controls() {
    static constexpr retro_input_descriptor kNone{0, RETRO_DEVICE_JOYPAD, 0, 0, nullptr};
    const retro_input_descriptor* controls = port_play == host::libretro::PortPlay::retro_pad
                                                 ? host::libretro::pad_descriptors().data()
                                                 : &kNone;
    environment(RETRO_ENVIRONMENT_SET_INPUT_DESCRIPTORS,
                const_cast<retro_input_descriptor*>(controls));
}

// Bit 0 of the answer: the frontend will show this frame. Run-ahead runs frames it will not.
bool frame_wanted() {
    int enabled = 3;
    if (!environment(RETRO_ENVIRONMENT_GET_AUDIO_VIDEO_ENABLE, &enabled)) return true;
    return (enabled & 1) != 0;
}

// Without sound the frontend still gets the samples' count, in silence, for its timing.
void play_sound(std::span<const std::int16_t> stereo) {
    static std::vector<std::int16_t> silence;
    if (!options_set.sound) {
        silence.assign(stereo.size(), 0);
        stereo = silence;
    }
    std::size_t frames = stereo.size() / 2;
    const std::int16_t* data = stereo.data();
    while (frames > 0) {
        const std::size_t taken = audio_batch(data, frames);
        if (taken == 0) break;
        frames -= std::min(taken, frames);
        data += taken * 2;
    }
}

}  // namespace

extern "C" {

// For the other copies of the core in this process (other_copies.h).
RETRO_API bool mrvosk_libretro_saved_into(const void* buffer) {
    return buffer != nullptr && std::ranges::find(saved_into, buffer) != saved_into.end();
}
RETRO_API void mrvosk_libretro_key_event(bool down, unsigned retro_key) {
    take_key_event(down, retro_key);
}

RETRO_API unsigned retro_api_version() {
    return RETRO_API_VERSION;
}

RETRO_API void retro_set_environment(retro_environment_t callback) {
    environment = callback;
    bool no_game = true;
    environment(RETRO_ENVIRONMENT_SET_SUPPORT_NO_GAME, &no_game);
    environment(RETRO_ENVIRONMENT_SET_CONTROLLER_INFO,
                const_cast<retro_controller_info*>(host::libretro::controller_info()));
    environment(RETRO_ENVIRONMENT_SET_VARIABLES,
                const_cast<retro_variable*>(host::libretro::option_variables().data()));
    // RetroArch also calls this with a lesser environment of its own when it only looks the core
    // up; a log it once gave is kept.
    retro_log_callback log{};
    if (environment(RETRO_ENVIRONMENT_GET_LOG_INTERFACE, &log)) log_printf = log.log;
}

RETRO_API void retro_set_video_refresh(retro_video_refresh_t callback) {
    video_refresh = callback;
}
RETRO_API void retro_set_audio_sample(retro_audio_sample_t) {}
RETRO_API void retro_set_audio_sample_batch(retro_audio_sample_batch_t callback) {
    audio_batch = callback;
}
RETRO_API void retro_set_input_poll(retro_input_poll_t callback) {
    input_poll = callback;
}
RETRO_API void retro_set_input_state(retro_input_state_t callback) {
    input_state = callback;
}

RETRO_API void retro_init() {}
RETRO_API void retro_deinit() {
    game.reset();
    leader.follow_nobody();
}

RETRO_API void retro_get_system_info(retro_system_info* info) {
    *info = {};
    info->library_name = "Mr. Vosk";
    info->library_version = VOSK_VERSION;
    info->valid_extensions = "keys";
    info->need_fullpath = true;
    info->block_extract = false;
}

RETRO_API void retro_get_system_av_info(retro_system_av_info* info) {
    *info = {};
    info->geometry.base_width = kWidth;
    info->geometry.base_height = kHeight;
    info->geometry.max_width = kWidth;
    info->geometry.max_height = kHeight;
    // A CRT shows the 320 x 200 mode at 4:3, each pixel 1.2 times as tall as wide.
    info->geometry.aspect_ratio = 4.0f / 3.0f;
    info->timing.fps = static_cast<double>(platform::timeline::kDotClockHz) /
                       static_cast<double>(platform::timeline::kDotsPerFrame);
    info->timing.sample_rate = host::SpeakerSynth::kSampleRate;
}

RETRO_API void retro_set_controller_port_device(unsigned port, unsigned device) {
    if (port != 0) return;
    port_play = host::libretro::port_play_of(device);
    if (environment != nullptr) describe_controls();
}

RETRO_API void retro_reset() {
    saved_into.clear();
    game.reset();
    start_game();
}

RETRO_API void retro_run() {
    saved_into.clear();
    // The sound changes at once, the maze seed at the next start.
    bool options_changed = false;
    if (environment(RETRO_ENVIRONMENT_GET_VARIABLE_UPDATE, &options_changed) && options_changed) {
        options_set.sound = read_options_set().sound;
    }
    const std::vector<host::ScanBytes> keys = read_input();
    if (game == nullptr) return;
    const bool wanted = frame_wanted();
    game->set_frames_wanted(wanted);
    if (!game->run_retrace(keys)) {
        video_refresh(nullptr, kWidth, kHeight, kPitch);
        if (!shutdown_asked) {
            log_line(RETRO_LOG_INFO, "the game has ended");
            environment(RETRO_ENVIRONMENT_SHUTDOWN, nullptr);
            shutdown_asked = true;
        }
        return;
    }
    memory->refresh();
    // A frame that was not composed is the last one again, which the frontend keeps.
    video_refresh(wanted ? game->picture().pixels.data() : nullptr, kWidth, kHeight, kPitch);
    play_sound(game->stereo_sound());
}

// The buffer is the same size for the whole game (state_buffer.h), so a frontend's rewind and
// run-ahead buffers never need to grow.
RETRO_API std::size_t retro_serialize_size() {
    return game != nullptr ? host::libretro::kStateBufferSize : 0;
}

RETRO_API bool retro_serialize(void* data, std::size_t size) {
    // Before the first retro_run the game has not started: there is no retrace to save.
    if (game == nullptr || game->ended() || game->retrace() == 0) return false;
    try {
        const std::span<const std::uint8_t> state = game->save_state();
        if (host::libretro::write_state_buffer(state, keyboard.held_keys(),
                                               {static_cast<std::uint8_t*>(data), size})) {
            saved_into.push_back(data);
            return true;
        }
        log_line(RETRO_LOG_ERROR, "the state (" + std::to_string(state.size()) +
                                      " bytes) does not fit the frontend's buffer");
    } catch (const std::exception& error) {
        log_line(RETRO_LOG_ERROR, error.what());
    }
    return false;
}

RETRO_API bool retro_unserialize(const void* data, std::size_t size) {
    saved_into.clear();
    if (game == nullptr) return false;
    const auto buffer =
        host::libretro::read_state_buffer({static_cast<const std::uint8_t*>(data), size});
    if (!buffer) {
        log_line(RETRO_LOG_ERROR, "not a state of this core");
        return false;
    }
    try {
        game->load_state(buffer->state_file);
    } catch (const host::StateError& error) {
        log_line(RETRO_LOG_ERROR, std::string("cannot load the state: ") + error.what());
        return false;
    }
    keyboard.set_held_keys(buffer->held_keys);
    memory->refresh();
    leader.follow_the_saver_of(data);
    // What this copy heard since its last run went to the leader too, which played it in the
    // retrace just loaded.
    if (leader.key_event() != nullptr) keyboard.skip_events();
    return true;
}

RETRO_API void retro_cheat_reset() {}
RETRO_API void retro_cheat_set(unsigned, bool, const char*) {}

RETRO_API bool retro_load_game(const retro_game_info* content) {
    retro_pixel_format format = RETRO_PIXEL_FORMAT_XRGB8888;
    if (!environment(RETRO_ENVIRONMENT_SET_PIXEL_FORMAT, &format)) {
        log_line(RETRO_LOG_ERROR, "the frontend cannot take XRGB8888 pictures");
        return false;
    }
    describe_controls();
    retro_keyboard_callback callback{on_key};
    environment(RETRO_ENVIRONMENT_SET_KEYBOARD_CALLBACK, &callback);
    // A state needs the game started: the first retro_run does that.
    std::uint64_t quirks = RETRO_SERIALIZATION_QUIRK_MUST_INITIALIZE;
    environment(RETRO_ENVIRONMENT_SET_SERIALIZATION_QUIRKS, &quirks);
    key_script_path.reset();
    if (content != nullptr && content->path != nullptr) key_script_path = content->path;
    try {
        read_fixed_calendar();
    } catch (const host::UsageError& error) {
        log_line(RETRO_LOG_ERROR, error.what());
        return false;
    }
    if (!start_game()) return false;
    describe_memory();
    return true;
}

RETRO_API bool retro_load_game_special(unsigned, const retro_game_info*, std::size_t) {
    return false;
}

RETRO_API void retro_unload_game() {
    memory.reset();
    saved_into.clear();
    leader.follow_nobody();
    game.reset();
}

RETRO_API unsigned retro_get_region() {
    return RETRO_REGION_NTSC;
}

RETRO_API void* retro_get_memory_data(unsigned id) {
    if (id != RETRO_MEMORY_SYSTEM_RAM || memory == nullptr) return nullptr;
    return memory->bytes().data();
}
RETRO_API std::size_t retro_get_memory_size(unsigned id) {
    if (id != RETRO_MEMORY_SYSTEM_RAM || memory == nullptr) return 0;
    return memory->bytes().size();
}

}  // extern "C"
