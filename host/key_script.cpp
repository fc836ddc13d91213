/*
 * Reads key scripts into a list of timed byte sequences, plays such a list into the keyboard
 * controller, and writes live key events back out in the same format. Parsing cuts each line into
 * words, checks them one by one and reports the first fault through a `problem` string, which the
 * outer loop turns into an exception with file and line. The player relies on the order the
 * parser's final sort gives.
 */
#include "host/key_script.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "host/errors.h"

namespace host {
namespace {

std::vector<std::string_view> split_words(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t pos = 0;
    while (pos < line.size()) {
        const std::size_t start = line.find_first_not_of(" \t\r", pos);
        if (start == std::string_view::npos) break;
        // With no blank after the last word the search gives npos, which min cuts to the line's
        // length. Counting \r as blank lets CRLF scripts parse.
        const std::size_t end = std::min(line.find_first_of(" \t\r", start), line.size());
        words.push_back(line.substr(start, end - start));
        pos = end;
    }
    return words;
}

bool parse_retrace(std::string_view word, std::uint64_t& retrace) {
    if (word.empty() || word.front() < '0' || word.front() > '9') return false;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), retrace);
    // Rejects "12x" (stops before the end), numbers too large for 64 bits, and 0, since retraces
    // count from 1.
    return error == std::errc() && end == word.data() + word.size() && retrace >= 1;
}

// "0xNN": exactly two hex digits.
bool parse_raw_byte(std::string_view word, std::uint8_t& byte) {
    if (word.size() != 4 || word[0] != '0' || (word[1] != 'x' && word[1] != 'X')) return false;
    unsigned value = 0;
    const auto [end, error] = std::from_chars(word.data() + 2, word.data() + 4, value, 16);
    // "0x1G" converts only one digit, so the end check turns it down.
    if (error != std::errc() || end != word.data() + 4) return false;
    byte = static_cast<std::uint8_t>(value);
    return true;
}

ScanBytes bytes_for_event(std::string_view key, bool down, std::string& problem) {
    std::uint8_t raw = 0;
    // "up 0x11" gives 0x91; "up 0xE1" stays 0xE1, its bit 7 being set already.
    if (parse_raw_byte(key, raw)) return {down ? raw : static_cast<std::uint8_t>(raw | 0x80)};
    if (const auto make = make_bytes_for_key(key)) return down ? *make : break_bytes_for(*make);
    problem = "unknown key '" + std::string(key) + "'";
    return {};
}

KeyEvent parse_line(std::string_view line, std::string& problem) {
    const std::vector<std::string_view> words = split_words(line);
    if (words.size() != 3) {
        problem = "expected 'RETRACE down|up KEY', got " + std::to_string(words.size()) + " words";
        return {};
    }
    KeyEvent event;
    if (!parse_retrace(words[0], event.retrace)) {
        problem = "bad retrace number '" + std::string(words[0]) + "' (a whole number from 1)";
        return {};
    }
    if (words[1] != "down" && words[1] != "up") {
        problem = "expected 'down' or 'up', got '" + std::string(words[1]) + "'";
        return {};
    }
    event.bytes = bytes_for_event(words[2], words[1] == "down", problem);
    return event;
}

}  // namespace

std::vector<KeyEvent> parse_key_script(std::istream& in, std::string_view source_name) {
    std::vector<KeyEvent> events;
    std::string line;
    for (int line_number = 1; std::getline(in, line); ++line_number) {
        std::string_view content = line;
        // Without a '#' find gives npos and substr keeps the whole line. Blank and comment lines
        // are skipped but still counted, so errors show the true line number.
        content = content.substr(0, content.find('#'));
        if (split_words(content).empty()) continue;
        std::string problem;
        KeyEvent event = parse_line(content, problem);
        if (!problem.empty()) {
            throw UsageError(std::string(source_name) + ":" + std::to_string(line_number) + ": " +
                             problem);
        }
        events.push_back(std::move(event));
    }
    // The sort must be stable: a key's down and up in one retrace would otherwise be free to swap.
    std::stable_sort(events.begin(), events.end(),
                     [](const KeyEvent& a, const KeyEvent& b) { return a.retrace < b.retrace; });
    return events;
}

std::vector<KeyEvent> load_key_script(const std::string& path) {
    std::ifstream file(path);
    if (!file) throw UsageError("cannot read key script '" + path + "'");
    return parse_key_script(file, path);
}

void KeyScriptPlayer::queue_due(std::uint64_t retrace, platform::KeyboardController& keyboard) {
    // Events from retraces that were passed over are queued late, not lost: after a call for 100,
    // a call for 105 queues 101 to 105. `next_` only moves forward, so each event is queued once.
    for (; next_ < events_.size() && events_[next_].retrace <= retrace; ++next_) {
        for (std::uint8_t byte : events_[next_].bytes) keyboard.enqueue(byte);
    }
}

void KeyScriptRecorder::record(std::uint64_t retrace, const ScanBytes& bytes, bool down) {
    if (const auto name = key_name_for(bytes, down)) {
        out_ << retrace << (down ? " down " : " up ") << *name << '\n';
    } else {
        // Raw bytes are written as "down": it queues the byte exactly as written.
        for (std::uint8_t byte : bytes) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "0x%02X", byte);
            // With "up", a fake shift byte 0x2A would be replayed as 0xAA.
            out_ << retrace << " down " << hex << '\n';
        }
    }
    out_.flush();
}

}  // namespace host
