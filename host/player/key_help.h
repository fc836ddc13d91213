// The host keys as a player reads of them. --help is made from these lines, and a test holds the
// README, the page's key panel and the manual against them, so that a key added to a table is a
// key every document names.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/player/player_path.h"

namespace host {

// One line of help: the keys (as the documents name them) and what they do.
struct KeyHelpLine {
    std::vector<std::string_view> keys;
    std::string_view help;
};

// The page's own keys, which host/web/page/keys.js acts on: the browser keeps F12 for itself, so
// the page saves its picture on F9.
std::span<const FrontEndKey> page_keys();

// A front end's own keys, then the timeline's; neighbours with the same help share a line.
std::vector<KeyHelpLine> key_help(std::span<const FrontEndKey> own_keys);

// The window's keys as --help lists them, one line each.
std::string window_key_help_text();

}  // namespace host
