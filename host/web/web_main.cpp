// mrvosk in a web page: the same machine and the same game, with the browser as the display,
// the keyboard and the sound card.
//
// The page starts the program with the command line it built from its URL: the headless
// program's options (--time, --keys of a file the page fetched into memory, --trace to a device
// the page reads, --record of the live keys to a file the page reads) and two of its own,
// --page-fast and --page-stop R.
#include <emscripten.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/base/errors.h"
#include "host/base/options.h"
#include "host/input/key_script.h"
#include "host/session/runs.h"
#include "host/session/session.h"
#include "host/session/session_states.h"
#include "host/state/older_replay.h"
#include "host/state/saved_state.h"
#include "host/state/slot_view.h"
#include "host/state/state_error.h"
#include "host/timeline/key_log.h"
#include "host/timeline/slot_summary.h"
#include "host/timeline/state_slots.h"
#include "host/web/web_front_end.h"
#include "host/web/web_time.h"
#include "platform/pc.h"

extern "C" {
// page_library.js: the run is over. `how` is "ended" (the game returned), "stopped" (stop=R) or
// "failed" (with the program's one-line error).
void page_finished(const char* how, int exit_code, const char* error);
// A state was taken back: the trace keeps its first `bytes` (the rest was another timeline's).
void page_trace_cut(double bytes);
// A quick save: the page keeps the slot (in IndexedDB) for the next visit.
void page_state_saved(int slot, const std::uint8_t* state, int size, const char* keys);
// An undone quick save left the slot empty again.
void page_state_removed(int slot);
// The state to go on from at the next visit, kept as the page goes out of sight.
void page_resume_kept(const std::uint8_t* state, int size);
}

namespace host::web {
namespace {

WebFrontEnd* front_end = nullptr;
PageTime* page_time = nullptr;
Session* session_running = nullptr;
// The pads the page has told of since it last handed them over.
std::vector<host::PadState> pads_read;

// A slot or the resume state as the page keeps it in IndexedDB: one state file that carries its
// keys from power-on and its clock, as the window's slot files do, so that a visit with another
// clock still loads it as the state it is. Throws RunError.
StoredSlot kept_slot(const std::vector<std::uint8_t>& state, const KeyLog* keys) {
    try {
        return stored_state_file(state_with_keys(state, keys));
    } catch (const StateError& error) {
        throw RunError(std::string("cannot keep the state: ") + error.what());
    }
}

// The quick-save slots and the state kept for the next visit: the page hands over what it kept
// (mrvosk_put_slot, mrvosk_put_resume) and keeps every new save.
class PageSlots final : public SlotStore {
  public:
    // The state carries its keys from power-on, as the window's slots do: downloaded and loaded
    // by another version of the program, it can be played again from power-on.
    void save(int slot, const std::vector<std::uint8_t>& state, const KeyLog* keys) override {
        keep(slot, kept_slot(state, keys));
    }
    std::optional<StoredSlot> load(int slot) override {
        const auto it = slots_.find(slot);
        if (it == slots_.end()) return std::nullopt;
        return it->second;
    }
    void restore(int slot, const std::optional<StoredSlot>& before) override {
        if (!before) {
            slots_.erase(slot);
            page_state_removed(slot);
            return;
        }
        // A state that knew no keys goes back as it was, knowing none.
        keep(slot, before->keys ? kept_slot(before->state, &*before->keys) : *before);
    }
    void put(int slot, StoredSlot stored) { slots_[slot] = std::move(stored); }

    void keep_for_resume(const std::vector<std::uint8_t>& state, const KeyLog* keys) override {
        const StoredSlot kept = kept_slot(state, keys);
        page_resume_kept(kept.state.data(), static_cast<int>(kept.state.size()));
    }
    // What this visit started with; a state kept at a hide is for the next one.
    std::optional<StoredSlot> load_resume() override { return resume_; }
    bool resume_kept() override { return resume_.has_value(); }
    void put_resume(StoredSlot stored) { resume_ = std::move(stored); }

  private:
    void keep(int slot, StoredSlot stored) {
        page_state_saved(slot, stored.state.data(), static_cast<int>(stored.state.size()), "");
        slots_[slot] = std::move(stored);
    }

    std::map<int, StoredSlot> slots_;
    std::optional<StoredSlot> resume_;
};
PageSlots page_slots;

// The last thumbnail the page asked for, as the canvas takes it.
std::array<std::uint8_t, host::SlotView::kWidth * host::SlotView::kHeight * 4> thumbnail_pixels{};
void thumbnail_rgba(const SlotView& view) {
    for (int y = 0; y < SlotView::kHeight; ++y) {
        for (int x = 0; x < SlotView::kWidth; ++x) {
            const std::uint32_t p = view.pixel(x, y);
            std::uint8_t* out = &thumbnail_pixels[(y * SlotView::kWidth + x) * 4];
            out[0] = static_cast<std::uint8_t>(p >> 16);
            out[1] = static_cast<std::uint8_t>(p >> 8);
            out[2] = static_cast<std::uint8_t>(p);
            out[3] = 0xFF;
        }
    }
}

// Before the thread goes back to the browser: the page gets the latest frame and trace lines.
bool hand_over_to_page() {
    if (front_end != nullptr && !front_end->show_latest()) return false;
    if (session_running != nullptr) session_running->flush_trace();
    return true;
}

struct PageOptions {
    bool fast = false;
    std::optional<std::uint64_t> stop_after;
    std::vector<std::string> program_args;
};

PageOptions split_page_options(int argc, char** argv) {
    PageOptions page;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--page-fast") {
            page.fast = true;
        } else if (arg == "--page-stop" && i + 1 < argc) {
            page.stop_after = std::strtoull(argv[++i], nullptr, 10);
        } else {
            page.program_args.emplace_back(arg);
        }
    }
    return page;
}

int run_page(const PageOptions& page) {
    const Options options = parse_options(page.program_args);
    KeyScript script;
    if (options.keys_path) script = load_key_script(*options.keys_path);
    // Paced, a key script is a recording to watch, played by the timeline; unpaced it goes in as
    // a headless run's does.
    KeyLog watched;
    if (!page.fast) watched = KeyLog::from_script(std::exchange(script, KeyScript{}));
    std::optional<SavedState> start = read_start_state(options);

    auto time = std::make_unique<PageTime>(page.fast ? Pacing::fast : Pacing::wall_clock,
                                           hand_over_to_page);
    PageTime& clock = *time;
    platform::Pc pc(std::move(time));
    if (options.calendar_time) pc.set_calendar_base(*options.calendar_time);
    Session session(options, std::move(script), pc);
    if (start) session.load_state(std::move(*start));
    session.set_trace_follows_loads(true, [](std::uint64_t bytes) { page_trace_cut(bytes); });
    SessionStates states(session);
    WebFrontEnd web(pc, clock, !page.fast, page.stop_after, session.recording(), states, page_slots,
                    std::move(watched));
    clock.start_after_page_turn();
    front_end = &web;
    page_time = &clock;
    session_running = &session;
    struct Forget {
        ~Forget() {
            front_end = nullptr;
            page_time = nullptr;
            session_running = nullptr;
        }
    } forget;
    session.set_front_end(&web);
    session.set_run_ahead(options.run_ahead.value_or(0));
    web.offer_resume();
    web.set_overlay(options.overlay);
    const int exit_code = session.run();
    web.show_final();
    page_finished(web.stopped() ? "stopped" : "ended", exit_code, "");
    return exit_code;
}

void fail(const char* message, int exit_code) {
    const std::string line = std::string("mrvosk: ") + message;
    std::fprintf(stderr, "%s\n", line.c_str());
    page_finished("failed", exit_code, line.c_str());
}

}  // namespace
}  // namespace host::web

// The page's calls into the running machine. They come while the program is waiting in the
// browser's event loop, never in the middle of a machine call.
extern "C" {

// 0: not a key of the PC keyboard; 1: a game key; 2: one of the timeline's, which the page
// keeps from the browser too (F5 would reload it).
EMSCRIPTEN_KEEPALIVE int mrvosk_key(const char* dom_code, int down, int repeat) {
    if (host::web::front_end == nullptr) return host::find_physical_key(dom_code) != nullptr;
    return static_cast<int>(host::web::front_end->key_event(dom_code, down != 0, repeat != 0));
}

// The page's run-ahead control: 0 to 4 retraces, from the next picture on.
EMSCRIPTEN_KEEPALIVE void mrvosk_set_run_ahead(int retraces) {
    if (host::web::session_running == nullptr || retraces < 0 || retraces > host::kMostRunAhead) {
        return;
    }
    host::web::session_running->set_run_ahead(retraces);
}

// The page's Overlay button: the frame counter and the keys held, on (1) or off (0).
EMSCRIPTEN_KEEPALIVE void mrvosk_set_overlay(int on) {
    if (host::web::front_end != nullptr) host::web::front_end->set_overlay(on != 0);
}

// A quick-save slot the page kept from an earlier visit: a state file with its keys and clock in
// it, or (kept by an older page) a bare state with `keys`, the key script that led to it.
EMSCRIPTEN_KEEPALIVE void mrvosk_put_slot(int slot, const std::uint8_t* state, int size,
                                          const char* keys) {
    std::vector<std::uint8_t> bytes(state, state + size);
    host::StoredSlot stored{bytes, std::nullopt};
    try {
        stored = host::stored_state_file(std::move(bytes));
    } catch (const host::StateError&) {
        // Kept as it is: a quick load says why it cannot be loaded.
    }
    if (!stored.keys && keys != nullptr && keys[0] != '\0') {
        try {
            std::istringstream script{std::string(keys)};
            stored.keys = host::KeyLog::from_script(host::parse_key_script(script, "slot keys"));
        } catch (const host::UsageError&) {
            // The state loads without them; the recording then starts with it.
        }
    }
    host::web::page_slots.put(slot, std::move(stored));
}

// The state kept at the last visit's end (a state file with its keys and clock), offered at the
// start and loaded by the resume key. 0 when it is no state this program loads.
EMSCRIPTEN_KEEPALIVE int mrvosk_put_resume(const std::uint8_t* state, int size) {
    try {
        host::web::page_slots.put_resume(
            host::stored_state_file(std::vector<std::uint8_t>(state, state + size)));
        return 1;
    } catch (const host::StateError&) {
        return 0;
    }
}

// The page goes out of sight (it may never come back): where the player is, kept for the next
// visit through page_resume_kept. 0 when nothing was kept (no run, a rewind under way).
EMSCRIPTEN_KEEPALIVE int mrvosk_keep_for_resume() {
    return host::web::front_end != nullptr && host::web::front_end->keep_for_resume();
}

// What the page's list of slots shows of a slot's state, as JSON: its play time ("time") and,
// when the save kept them, its level ("level") and thumbnail ("thumbnail": true, its pixels then
// in mrvosk_slot_view_pixels()); for another version's state {"anotherVersion": true} and its
// time when it can be read; {"unreadable": true} for bytes that are no state. Valid until the next
// call.
EMSCRIPTEN_KEEPALIVE const char* mrvosk_slot_view(const std::uint8_t* state, int size) {
    static std::string facts;
    const std::vector<std::uint8_t> bytes(state, state + size);
    if (host::made_by_another_version(bytes)) {
        // As the window's note has it: whose it is, and the play it holds when that can be read.
        facts = "{\"anotherVersion\":true";
        try {
            facts +=
                ",\"time\":\"" + host::play_time(host::decode_older_state(bytes).retrace) + "\"";
        } catch (const host::StateError&) {
        }
        facts += "}";
        return facts.c_str();
    }
    try {
        const host::SavedState decoded = host::decode_state(bytes);
        facts = "{\"time\":\"" + host::play_time(decoded.retrace) + "\"";
        if (decoded.view) {
            host::web::thumbnail_rgba(*decoded.view);
            facts += ",\"level\":\"" + host::level_name(decoded.view->level_number) +
                     "\",\"thumbnail\":true";
        }
        facts += "}";
    } catch (const host::StateError&) {
        facts = "{\"unreadable\":true}";
    }
    return facts.c_str();
}

// The RGBA pixels of the last thumbnail mrvosk_slot_view gave, SlotView's size.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* mrvosk_slot_view_pixels() {
    return host::web::thumbnail_pixels.data();
}

// A state file the player brought: loaded at the next retrace, as a quick load.
EMSCRIPTEN_KEEPALIVE void mrvosk_load_state_file(const std::uint8_t* state, int size) {
    if (host::web::front_end != nullptr) {
        host::web::front_end->load_state_file(std::vector<std::uint8_t>(state, state + size));
    }
}

// The page's Replay button: the offer to play another version's state again is taken.
EMSCRIPTEN_KEEPALIVE void mrvosk_accept_offer() {
    if (host::web::front_end != nullptr) host::web::front_end->accept_offer();
}

// A key by its key-script name (the touch controls'); 0 for a name scripts do not have.
EMSCRIPTEN_KEEPALIVE int mrvosk_named_key(const char* name, int down) {
    return host::web::front_end != nullptr && host::web::front_end->named_key(name, down != 0);
}

// The page shows again after it was hidden, and is about to wake the machine: no time passed.
EMSCRIPTEN_KEEPALIVE void mrvosk_page_shown() {
    if (host::web::page_time != nullptr) host::web::page_time->restart_clock();
}

EMSCRIPTEN_KEEPALIVE void mrvosk_queue_scan_code(int byte) {
    if (host::web::front_end != nullptr) {
        host::web::front_end->queue_scan_code(static_cast<std::uint8_t>(byte));
    }
}

// One pad of the page's Gamepad API reading, in the standard mapping: `buttons` has bit 0 to 3
// for the D-pad (up, down, left, right), 4 for A, 5 for Back, 6 for Start, 7 for the right
// shoulder; the axes run from -32767 to 32767, the trigger from 0.
EMSCRIPTEN_KEEPALIVE void mrvosk_gamepad(int buttons, int left_x, int left_y, int right_x,
                                         int right_y, int right_trigger) {
    const auto bit = [buttons](int n) { return ((buttons >> n) & 1) != 0; };
    host::web::pads_read.push_back({.dpad_up = bit(0),
                                    .dpad_down = bit(1),
                                    .dpad_left = bit(2),
                                    .dpad_right = bit(3),
                                    .a = bit(4),
                                    .back = bit(5),
                                    .start = bit(6),
                                    .right_shoulder = bit(7),
                                    .left_x = left_x,
                                    .left_y = left_y,
                                    .right_x = right_x,
                                    .right_y = right_y,
                                    .right_trigger = right_trigger});
}

// The reading is complete: every pad the page has is in it.
EMSCRIPTEN_KEEPALIVE void mrvosk_gamepads_read() {
    if (host::web::front_end != nullptr) host::web::front_end->gamepads(host::web::pads_read);
    host::web::pads_read.clear();
}

EMSCRIPTEN_KEEPALIVE void mrvosk_release_keys() {
    if (host::web::front_end != nullptr) host::web::front_end->release_keys();
}

}  // extern "C"

int main(int argc, char** argv) {
    using namespace host::web;
    const PageOptions page = split_page_options(argc, argv);
    // Once the program has waited in the browser, main's return value goes nowhere: the page
    // hears how the run ended from page_finished.
    try {
        return run_page(page);
    } catch (const host::UsageError& error) {
        fail(error.what(), 2);
    } catch (const host::RunError& error) {
        fail(error.what(), 1);
    } catch (const std::exception& error) {
        fail(error.what(), 1);
    }
    return 1;
}
