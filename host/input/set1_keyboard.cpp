/*
 * Turns presses and releases into the set 1 bytes a real keyboard would send, and follows such a
 * byte stream back to the keys that are down. Set1Keyboard keeps a list of held keys, which
 * decides both repeats and the fake shifts around grey keys. Set1KeysDown works from bytes alone
 * and carries its prefix state from one byte to the next.
 */
#include "host/input/set1_keyboard.h"

#include <algorithm>
#include <array>
#include <utility>

namespace host {
namespace {

void append(ScanBytes& to, std::initializer_list<std::uint8_t> bytes) {
    to.insert(to.end(), bytes);
}

// Pause: the whole make and break of Ctrl+NumLock on press, nothing on release, no repeat.
// Ctrl+Pause is Break, sent as E0 46 E0 C6.
constexpr std::array<std::uint8_t, 6> kPause = {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5};
constexpr std::array<std::uint8_t, 4> kCtrlBreak = {0xE0, 0x46, 0xE0, 0xC6};

}  // namespace

bool Set1Keyboard::held(KeyUsage key) const {
    return std::find(held_.begin(), held_.end(), key) != held_.end();
}

void Set1Keyboard::forget(KeyUsage key) {
    held_.erase(std::remove(held_.begin(), held_.end(), key), held_.end());
}

ScanBytes Set1Keyboard::press(KeyUsage key, bool repeat) {
    const PhysicalKey* entry = find_physical_key(key);
    if (entry == nullptr) return {};
    const bool ctrl = any_held(usage::kLeftCtrl, usage::kRightCtrl);
    const bool alt = any_held(usage::kLeftAlt, usage::kRightAlt);
    const bool lshift = held(usage::kLeftShift);
    const bool rshift = held(usage::kRightShift);
    if (entry->kind == KeyKind::pause) {
        if (repeat) return {};
        return ctrl ? ScanBytes(kCtrlBreak.begin(), kCtrlBreak.end())
                    : ScanBytes(kPause.begin(), kPause.end());
    }
    if (entry->kind == KeyKind::print_screen) {
        // Print Screen has no typematic repeat here: a second press before the release sends
        // nothing.
        if (repeat || held(key)) return {};
        held_.push_back(key);
        if (alt) return {0x54};  // SysRq
        if (ctrl || lshift || rshift) return {0xE0, 0x37};
        return {0xE0, 0x2A, 0xE0, 0x37};
    }
    const bool first = !held(key);
    if (first) held_.push_back(key);
    // Typematic repeat re-sends the key's own make bytes only.
    ScanBytes bytes;
    // Lifts each held Shift before the key: ArrowUp with the left Shift down sends E0 AA E0 48.
    if (first && entry->kind != KeyKind::plain) {
        if (lshift) append(bytes, {0xE0, 0xAA});
        if (rshift) append(bytes, {0xE0, 0xB6});
    }
    const ScanBytes make = make_of(*entry);
    bytes.insert(bytes.end(), make.begin(), make.end());
    return bytes;
}

ScanBytes Set1Keyboard::release(KeyUsage key) {
    if (!held(key)) return {};
    forget(key);
    // No null check is needed, since press() adds a key to held_ after finding its row.
    const PhysicalKey* entry = find_physical_key(key);
    if (entry->kind == KeyKind::print_screen) {
        if (any_held(usage::kLeftAlt, usage::kRightAlt)) return {0xD4};
        if (any_held(usage::kLeftCtrl, usage::kRightCtrl) ||
            any_held(usage::kLeftShift, usage::kRightShift)) {
            return {0xE0, 0xB7};
        }
        return {0xE0, 0xB7, 0xE0, 0xAA};
    }
    ScanBytes bytes = break_bytes_for(make_of(*entry));
    // Puts back the Shifts still held, in the reverse order of press(): ArrowUp then ends with E0
    // C8 E0 2A.
    if (entry->kind != KeyKind::plain) {
        if (held(usage::kRightShift)) append(bytes, {0xE0, 0x36});
        if (held(usage::kLeftShift)) append(bytes, {0xE0, 0x2A});
    }
    return bytes;
}

std::vector<ScanBytes> Set1Keyboard::release_all() {
    std::vector<ScanBytes> breaks;
    // Each release removes the front key even if it returns no bytes, so the loop ends.
    while (!held_.empty()) {
        ScanBytes bytes = release(held_.front());
        if (!bytes.empty()) breaks.push_back(std::move(bytes));
    }
    return breaks;
}

void Set1KeysDown::feed(std::uint8_t byte) {
    constexpr std::uint8_t kPausePrefix = 0xE1;
    constexpr int kPauseBytesAfterPrefix = 5;  // E1 1D 45 E1 9D C5
    if (pause_bytes_left_ > 0) {
        --pause_bytes_left_;
        return;
    }
    if (byte == kPausePrefix) {
        pause_bytes_left_ = kPauseBytesAfterPrefix;
        return;
    }
    if (byte == 0xE0) {
        prefixed_ = true;
        return;
    }
    // The prefix counts for one byte only, so it is cleared as it is read.
    const bool prefixed = std::exchange(prefixed_, false);
    const std::uint8_t code = byte & 0x7F;
    if (prefixed && (code == 0x2A || code == 0x36)) return;  // a fake shift
    const ScanBytes key = prefixed ? ScanBytes{0xE0, code} : ScanBytes{code};
    // Erasing first keeps a repeated make from listing the key twice; a break just erases.
    std::erase(down_, key);
    if ((byte & 0x80) == 0) down_.push_back(key);
}

}  // namespace host
