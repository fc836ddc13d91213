/*
 * Loads a libretro core as a shared library and plays the frontend's part towards it, keeping the
 * picture, sound and announcements it sends. The constructor finds the core's functions, registers
 * the static callbacks and starts the game without content; run() then advances it one step at a
 * time. The callbacks get no instance argument, so they work on the object in current, and each
 * call into the core is made under a Current guard. key_presses turns a script into key codes that
 * run_script_to feeds in, each before the run it belongs to.
 */
#include "tools/libretro_frontend/frontend.h"

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <stdexcept>

#include "host/input/key_script.h"
#include "host/input/physical_keys.h"
#include "host/libretro/retro_keys.h"

namespace libretro_frontend {

// The core's entry points, looked up by name in the constructor. The signatures must match the
// libretro ABI exactly, since dlsym gives untyped addresses and nothing checks them.
struct Frontend::Calls {
    void (*init)();
    void (*deinit)();
    void (*set_environment)(retro_environment_t);
    void (*set_video_refresh)(retro_video_refresh_t);
    void (*set_audio_sample_batch)(retro_audio_sample_batch_t);
    void (*set_input_poll)(retro_input_poll_t);
    void (*set_input_state)(retro_input_state_t);
    void (*get_system_av_info)(retro_system_av_info*);
    bool (*load_game)(const retro_game_info*);
    void (*unload_game)();
    void (*run)();
    void (*reset)();
    void (*set_controller_port_device)(unsigned, unsigned);
    void* (*get_memory_data)(unsigned);
    std::size_t (*get_memory_size)(unsigned);
    std::size_t (*serialize_size)();
    bool (*serialize)(void*, std::size_t);
    bool (*unserialize)(const void*, std::size_t);
};

// The instance the static callbacks serve. They dereference it unchecked, so it must be set
// whenever the core can call back.
Frontend* Frontend::current = nullptr;

namespace {

// Function is deduced from the field passed in, so the cast takes the signature declared in Calls.
// A missing symbol throws here, before anything in the core is called.
template <typename Function>
void find(void* library, const char* name, Function*& function) {
    function = reinterpret_cast<Function*>(dlsym(library, name));
    if (function == nullptr) throw std::runtime_error(std::string("the core lacks ") + name);
}

// The physical key whose make (down) or break (up) is `bytes`.
std::pair<host::KeyUsage, bool> key_of_bytes(const host::ScanBytes& bytes) {
    // The top bit of the last byte marks a break. For example {0xE0, 0xC8} gives prefix 0xE0, code
    // 0x48 and up, while {0x1E} gives prefix 0, code 0x1E and down. The bytes must not be empty.
    const std::uint8_t last = bytes.back();
    const std::uint8_t prefix = bytes.size() == 2 ? bytes[0] : 0;
    for (const host::PhysicalKey& key : host::physical_keys()) {
        if (key.prefix == prefix && key.code == (last & 0x7F)) return {key.usage, last < 0x80};
    }
    throw std::runtime_error("no key sends these bytes");
}

}  // namespace

std::vector<KeyPress> key_presses(const std::string& script) {
    std::istringstream in(script);
    std::vector<KeyPress> presses;
    for (const host::KeyEvent& event : host::parse_key_script(in, "script").events()) {
        const auto [usage, down] = key_of_bytes(event.bytes);
        presses.push_back({event.retrace, *host::libretro::retro_key_of_usage(usage), down});
    }
    return presses;
}

Frontend::Frontend(const std::string& core, const std::string& copy,
                   std::optional<std::int64_t> calendar_time,
                   std::map<std::string, std::string> options)
    : calls_(new Calls{}), options_(std::move(options)) {
    // dlopen returns the handle it already has for a file that is loaded, so two frontends on one
    // file would share the core's global state. A copy under its own path gives this instance
    // globals of its own.
    std::filesystem::create_directories(std::filesystem::path(copy).parent_path());
    std::filesystem::copy_file(core, copy, std::filesystem::copy_options::overwrite_existing);
    // RTLD_NOW makes an unresolved symbol fail here instead of in the middle of a run, and
    // RTLD_LOCAL keeps the core's symbols from serving libraries loaded later.
    library_ = dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library_ == nullptr) throw std::runtime_error(dlerror());
    find(library_, "retro_init", calls_->init);
    find(library_, "retro_deinit", calls_->deinit);
    find(library_, "retro_set_environment", calls_->set_environment);
    find(library_, "retro_set_video_refresh", calls_->set_video_refresh);
    find(library_, "retro_set_audio_sample_batch", calls_->set_audio_sample_batch);
    find(library_, "retro_set_input_poll", calls_->set_input_poll);
    find(library_, "retro_set_input_state", calls_->set_input_state);
    find(library_, "retro_get_system_av_info", calls_->get_system_av_info);
    find(library_, "retro_load_game", calls_->load_game);
    find(library_, "retro_unload_game", calls_->unload_game);
    find(library_, "retro_run", calls_->run);
    find(library_, "retro_reset", calls_->reset);
    find(library_, "retro_set_controller_port_device", calls_->set_controller_port_device);
    find(library_, "retro_get_memory_data", calls_->get_memory_data);
    find(library_, "retro_get_memory_size", calls_->get_memory_size);
    find(library_, "retro_serialize_size", calls_->serialize_size);
    find(library_, "retro_serialize", calls_->serialize);
    find(library_, "retro_unserialize", calls_->unserialize);

    // Needed before the first registration, because a core may already call environment from
    // inside set_environment.
    Current in(this);
    calls_->set_environment(environment);
    calls_->set_video_refresh(video);
    calls_->set_audio_sample_batch(audio_batch);
    calls_->set_input_poll(input_poll);
    calls_->set_input_state(input_state);
    calls_->init();
    // no_game_ is set through environment while the core registers and initialises, so it can be
    // judged only now, and must be before load_game gets a null game.
    if (!no_game_) throw std::runtime_error("the core does not start without content");
    // The variable belongs to the whole process, so it is set just for the load and removed before
    // the result is looked at, whether the load worked or not.
    if (calendar_time) ::setenv("MRVOSK_TIME", std::to_string(*calendar_time).c_str(), 1);
    const bool loaded = calls_->load_game(nullptr);
    ::unsetenv("MRVOSK_TIME");
    if (!loaded) throw std::runtime_error("the core did not start the game");
    // RetroArch gives port 1 its plain RetroPad id after the load, until the player picks another.
    calls_->set_controller_port_device(0, RETRO_DEVICE_JOYPAD);
}

Frontend::~Frontend() {
    {
        // The core may still call back while it shuts down, so the guard covers both calls, and
        // the library is closed only after they have returned.
        Current in(this);
        calls_->unload_game();
        calls_->deinit();
    }
    dlclose(library_);
    delete calls_;
}

// Answers the core's requests; false tells it that a command is not supported. Lists the core
// announces replace the earlier ones instead of adding to them.
bool Frontend::environment(unsigned command, void* data) {
    Frontend& self = *current;
    switch (command) {
        case RETRO_ENVIRONMENT_SET_SUPPORT_NO_GAME:
            self.no_game_ = *static_cast<const bool*>(data);
            return true;
        // Only this format is accepted, as video reads the picture as 32-bit words.
        case RETRO_ENVIRONMENT_SET_PIXEL_FORMAT:
            return *static_cast<const retro_pixel_format*>(data) == RETRO_PIXEL_FORMAT_XRGB8888;
        case RETRO_ENVIRONMENT_SET_KEYBOARD_CALLBACK:
            self.keyboard_callback_ = static_cast<const retro_keyboard_callback*>(data)->callback;
            return true;
        case RETRO_ENVIRONMENT_SET_INPUT_DESCRIPTORS:
            self.descriptors_.clear();
            // The array carries no length; an entry with a null description ends it.
            for (auto* d = static_cast<const retro_input_descriptor*>(data);
                 d->description != nullptr; ++d) {
                self.descriptors_.push_back({d->device, d->index, d->id, d->description});
            }
            return true;
        case RETRO_ENVIRONMENT_SET_CONTROLLER_INFO: {
            // Only the first entry, for port 1, is read.
            const auto* port = static_cast<const retro_controller_info*>(data);
            self.controller_types_.clear();
            for (unsigned i = 0; i < port->num_types; ++i) {
                self.controller_types_.push_back({port->types[i].desc, port->types[i].id});
            }
            return true;
        }
        case RETRO_ENVIRONMENT_SET_VARIABLES:
            self.option_choices_.clear();
            for (auto* v = static_cast<const retro_variable*>(data); v->key != nullptr; ++v) {
                self.option_choices_[v->key] = v->value;
            }
            return true;
        case RETRO_ENVIRONMENT_GET_VARIABLE: {
            auto* variable = static_cast<retro_variable*>(data);
            const auto it = self.options_.find(variable->key);
            // The core gets a pointer into the string held in options_, so it holds only until
            // that option is changed. An option not set gives null and false.
            variable->value = it == self.options_.end() ? nullptr : it->second.c_str();
            return variable->value != nullptr;
        }
        // Reading the flag clears it, so several set_option calls before one query are reported as
        // a single change.
        case RETRO_ENVIRONMENT_GET_VARIABLE_UPDATE:
            *static_cast<bool*>(data) = std::exchange(self.options_changed_, false);
            return true;
        case RETRO_ENVIRONMENT_SET_MEMORY_MAPS: {
            const auto* map = static_cast<const retro_memory_map*>(data);
            self.memory_maps_.clear();
            for (unsigned i = 0; i < map->num_descriptors; ++i) {
                const retro_memory_descriptor& block = map->descriptors[i];
                self.memory_maps_.push_back(
                    {block.flags, static_cast<std::uint8_t*>(block.ptr), block.len});
            }
            return true;
        }
        // Bit 0 asks for video and bit 1 for audio: 3 is both, 2 is sound without a picture.
        case RETRO_ENVIRONMENT_GET_AUDIO_VIDEO_ENABLE:
            *static_cast<int*>(data) = self.showing_ ? 3 : 2;
            return true;
        case RETRO_ENVIRONMENT_SHUTDOWN:
            self.shutdown_asked_ = true;
            return true;
        default:
            return false;
    }
}

void Frontend::video(const void* data, unsigned width, unsigned height, std::size_t pitch) {
    Frontend& self = *current;
    // Null data means the frame before is shown again, so picture_ keeps its content.
    self.duplicate_ = data == nullptr;
    if (data == nullptr) return;
    // The pitch is in bytes: 320 * 4 = 1280 means rows without padding, which lets the copy below
    // take all 64000 pixels in one piece.
    if (width != 320 || height != 200 || pitch != 320 * 4) throw std::runtime_error("odd frame");
    const auto* words = static_cast<const std::uint32_t*>(data);
    self.picture_.assign(words, words + width * height);
}

std::size_t Frontend::audio_batch(const std::int16_t* data, std::size_t frames) {
    // A frame is a left and a right sample, so 100 frames append 200 values.
    current->sound_.insert(current->sound_.end(), data, data + frames * 2);
    return frames;
}

void Frontend::input_poll() {
    Frontend& self = *current;
    std::vector<KeyPress> events;
    // The queue is emptied before the callbacks run, so an event queued meanwhile waits for the
    // next poll. Without a registered callback the events are dropped.
    events.swap(self.events_);
    for (const KeyPress& event : events) {
        if (self.keyboard_callback_ != nullptr) {
            self.keyboard_callback_(event.down, event.retro_key, 0, 0);
        }
    }
}

std::int16_t Frontend::input_state(unsigned port, unsigned device, unsigned index, unsigned id) {
    Frontend& self = *current;
    if (port != 0) return 0;
    const auto value = [](const auto& map, const auto& key) {
        const auto it = map.find(key);
        // Whatever is not in the map reads as released or centred.
        return it == map.end() ? 0 : it->second;
    };
    switch (device) {
        case RETRO_DEVICE_KEYBOARD:
            return value(self.held_keys_, id);
        case RETRO_DEVICE_JOYPAD:
            return value(self.buttons_, id);
        case RETRO_DEVICE_ANALOG:
            return value(self.axes_, std::pair{index, id});
        default:
            return 0;
    }
}

void Frontend::run() {
    Current in(this);
    calls_->run();
    ++runs_;
}

void Frontend::set_option(const std::string& key, const std::string& value) {
    options_[key] = value;
    options_changed_ = true;
}

std::span<std::uint8_t> Frontend::system_ram() {
    Current in(this);
    // A view of the core's own memory, not a copy: writes reach the game, and it must not be used
    // once the core is unloaded.
    return {static_cast<std::uint8_t*>(calls_->get_memory_data(RETRO_MEMORY_SYSTEM_RAM)),
            calls_->get_memory_size(RETRO_MEMORY_SYSTEM_RAM)};
}

void Frontend::set_controller(unsigned device) {
    Current in(this);
    calls_->set_controller_port_device(0, device);
}

void Frontend::reset() {
    Current in(this);
    calls_->reset();
    // Scripts count retraces from the start of the game, so the count starts over with it.
    runs_ = 0;
}

// runs is a total since the start or the last reset, not a number to add: with runs_ at 10, a
// value of 15 makes five runs, and 10 or less makes none.
void Frontend::run_script_to(std::span<const KeyPress> script, std::uint64_t runs) {
    while (runs_ < runs) {
        for (const KeyPress& press : script) {
            // runs_ counts finished runs, so the next one is runs_ + 1: a press at retrace 1 goes
            // in before the first run. Presses for retraces already past are skipped.
            if (press.retrace == runs_ + 1) key_event(press.retro_key, press.down);
        }
        run();
    }
}

retro_system_av_info Frontend::av_info() {
    Current in(this);
    retro_system_av_info info{};
    calls_->get_system_av_info(&info);
    return info;
}

std::size_t Frontend::serialize_size() {
    Current in(this);
    return calls_->serialize_size();
}

std::vector<std::uint8_t> Frontend::serialize() {
    Current in(this);
    std::vector<std::uint8_t> state(calls_->serialize_size());
    // An empty result means the core refused to save.
    if (!calls_->serialize(state.data(), state.size())) state.clear();
    return state;
}

bool Frontend::unserialize(std::span<const std::uint8_t> state) {
    Current in(this);
    return calls_->unserialize(state.data(), state.size());
}

}  // namespace libretro_frontend
