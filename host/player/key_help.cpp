/*
 * Gathers tables of keys into help lines and lays the window's out as text. key_help() passes the
 * front end's keys, then host_keys(), through add_line(), which merges neighbours;
 * window_key_help_text() pads the result into two columns.
 */
#include "host/player/key_help.h"

#include <algorithm>
#include <array>

#include "host/timeline/host_keys.h"

namespace host {
namespace {

constexpr KeyUsage kEnter = 0x28;
constexpr KeyUsage kF9 = 0x42;

constexpr std::array kPageKeys = {
    FrontEndKey{kEnter, true, FrontEndAction::toggle_fullscreen, "Alt+Enter", "fullscreen on, off"},
    FrontEndKey{kF9, false, FrontEndAction::save_screenshot, "F9", "save the picture (PNG)"},
    // F11, the window's, is the browser's fullscreen.
    FrontEndKey{kF9, false, FrontEndAction::record_clip, "Shift+F9",
                "start recording a clip (WebM), and end it"},
};

void add_line(std::vector<KeyHelpLine>& lines, std::string_view key, std::string_view help) {
    if (help.empty()) return;
    // Only the last line is compared, so the same help met again after a different one starts a
    // new line.
    if (!lines.empty() && lines.back().help == help) {
        lines.back().keys.push_back(key);
    } else {
        lines.push_back({{key}, help});
    }
}

}  // namespace

std::span<const FrontEndKey> page_keys() {
    return kPageKeys;
}

// The lines hold views, so the text own_keys points to must outlive them.
std::vector<KeyHelpLine> key_help(std::span<const FrontEndKey> own_keys) {
    std::vector<KeyHelpLine> lines;
    for (const FrontEndKey& key : own_keys) add_line(lines, key.name, key.help);
    for (const HostKey& key : host_keys()) add_line(lines, key.name, key.help);
    return lines;
}

std::string window_key_help_text() {
    constexpr std::size_t kKeyColumn = 23;  // where the options' texts start too
    std::string text;
    for (const KeyHelpLine& line : key_help(window_keys())) {
        // "F5 F6", but "Page Up, Page Down"
        const bool spaced = std::any_of(
            line.keys.begin(), line.keys.end(),
            [](std::string_view key) { return key.find(' ') != std::string_view::npos; });
        std::string keys = "  ";
        for (std::string_view key : line.keys) {
            // Longer than the two-space indent means a key is already there, so no separator
            // precedes the first.
            if (keys.size() > 2) keys += spaced ? ", " : " ";
            keys += key;
        }
        // "  F9" is padded from 4 to 23 characters; keys that reach past the column still get one
        // space before the help.
        keys.resize(std::max(keys.size() + 1, kKeyColumn), ' ');
        text += keys;
        text += line.help;
        text += '\n';
    }
    return text;
}

}  // namespace host
