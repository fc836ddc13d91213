#include "host/libretro/core_keyboard.h"

#include <algorithm>

namespace host::libretro {
namespace {

bool contains(std::span<const KeyUsage> keys, KeyUsage key) {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// Pause sends its whole make and break on the press and is never held, so only an event
// presses it; a key that is merely found down is not.
bool is_pause(KeyUsage key) {
    const PhysicalKey* entry = find_physical_key(key);
    return entry != nullptr && entry->kind == KeyKind::pause;
}

}  // namespace

// The game reads its keys once a retrace, so a key let go in the retrace it went down in would
// never be seen down: a frontend that hears a short tap within one frame (RetroArch does) has it
// released at the next retrace. Every event after that release waits with it, so the order holds.
std::vector<KeyChange> CoreKeyboard::take_events() {
    std::lock_guard lock(events_mutex_);
    std::vector<KeyUsage> pressed;
    auto event = events_.begin();
    for (; event != events_.end(); ++event) {
        if (!event->down && contains(pressed, event->key) && !is_pause(event->key)) break;
        if (event->down) pressed.push_back(event->key);
    }
    std::vector<KeyChange> now(events_.begin(), event);
    events_.erase(events_.begin(), event);
    return now;
}

void CoreKeyboard::key_event(KeyUsage key, bool down) {
    std::lock_guard lock(events_mutex_);
    events_.push_back({key, down});
}

void CoreKeyboard::skip_events() {
    std::lock_guard lock(events_mutex_);
    for (const KeyChange& event : events_) note_event(event);
    events_.clear();
}

void CoreKeyboard::note_event(const KeyChange& event) {
    std::erase(by_events_, event.key);
    if (event.down) by_events_.push_back(event.key);
}

std::vector<ScanBytes> CoreKeyboard::take_retrace(std::span<const KeyUsage> polled,
                                                  std::span<const KeyUsage> pads) {
    std::vector<KeyChange> events = take_events();
    std::vector<ScanBytes> bytes;
    const auto send = [&bytes](ScanBytes key_bytes) {
        if (!key_bytes.empty()) bytes.push_back(std::move(key_bytes));
    };
    const auto wanted = [&](KeyUsage key) {
        return contains(by_events_, key) || contains(polled, key) || contains(pads, key);
    };
    for (const KeyChange& event : events) {
        note_event(event);
        if (is_pause(event.key)) {
            if (event.down) send(keyboard_.press(event.key, false));
        } else if (const bool down = wanted(event.key); down != keyboard_.held(event.key)) {
            send(down ? keyboard_.press(event.key, false) : keyboard_.release(event.key));
        }
    }
    const std::vector<KeyUsage> held = keyboard_.held_keys();
    for (const KeyUsage key : held) {
        if (!wanted(key)) send(keyboard_.release(key));
    }
    for (const std::span<const KeyUsage> source : {polled, pads}) {
        for (const KeyUsage key : source) {
            if (!keyboard_.held(key) && !is_pause(key)) send(keyboard_.press(key, false));
        }
    }
    return bytes;
}

}  // namespace host::libretro
