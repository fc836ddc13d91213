/*
 * Turns key-script text into a compact list of byte sequences ordered by retrace, plays it into
 * the keyboard controller, and writes live keys back as lines of the same format. The line helpers
 * report failure through a problem string, which parse_key_script() turns into a UsageError with
 * file and line number. Events are sorted once after parsing, and KeyScriptPlayer relies on that
 * order both to stop early and to seek.
 */
#include "host/input/key_script.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <stdexcept>

#include "host/base/errors.h"
#include "host/base/input_file.h"

namespace host {
namespace {

// '\r' counts as a separator, so lines ending in CRLF parse like the others. The words are views
// into the line and last only as long as its text.
std::vector<std::string_view> split_words(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t pos = 0;
    while (pos < line.size()) {
        const std::size_t start = line.find_first_not_of(" \t\r", pos);
        if (start == std::string_view::npos) break;
        const std::size_t end = std::min(line.find_first_of(" \t\r", start), line.size());
        words.push_back(line.substr(start, end - start));
        pos = end;
    }
    return words;
}

// The whole word must be a number, so "12x" fails, as does one too large for 64 bits. The upper
// limit leaves room for the 16 bits add() shifts in.
bool parse_retrace(std::string_view word, std::uint64_t& retrace) {
    if (word.empty() || word.front() < '0' || word.front() > '9') return false;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), retrace);
    return error == std::errc() && end == word.data() + word.size() && retrace >= 1 &&
           retrace <= KeyScript::kLastRetrace;
}

// "0xNN": exactly two hex digits.
bool parse_raw_byte(std::string_view word, std::uint8_t& byte) {
    if (word.size() != 4 || word[0] != '0' || (word[1] != 'x' && word[1] != 'X')) return false;
    unsigned value = 0;
    const auto [end, error] = std::from_chars(word.data() + 2, word.data() + 4, value, 16);
    if (error != std::errc() || end != word.data() + 4) return false;
    byte = static_cast<std::uint8_t>(value);
    return true;
}

// A raw byte is tried before a name; up sets its bit 7, so "up 0x1E" sends 0x9E. An unknown key
// sets problem and returns no bytes.
ScanBytes bytes_for_event(std::string_view key, bool down, std::string& problem) {
    std::uint8_t raw = 0;
    if (parse_raw_byte(key, raw)) return {down ? raw : static_cast<std::uint8_t>(raw | 0x80)};
    if (const auto make = make_bytes_for_key(key)) return down ? *make : break_bytes_for(*make);
    problem = "unknown key " + quoted_input(key);
    return {};
}

// The words of a line are what the user wrote; quoted_input() keeps the message one short line.
KeyEvent parse_line(std::string_view line, std::string& problem) {
    const std::vector<std::string_view> words = split_words(line);
    if (words.size() != 3) {
        problem = "expected 'RETRACE down|up KEY', got " + std::to_string(words.size()) + " words";
        return {};
    }
    KeyEvent event;
    if (!parse_retrace(words[0], event.retrace)) {
        problem = "bad retrace number " + quoted_input(words[0]) + " (a whole number from 1 to " +
                  std::to_string(KeyScript::kLastRetrace) + ")";
        return {};
    }
    if (words[1] != "down" && words[1] != "up") {
        problem = "expected 'down' or 'up', got " + quoted_input(words[1]);
        return {};
    }
    event.bytes = bytes_for_event(words[2], words[1] == "down", problem);
    return event;
}

}  // namespace

// A repeated sequence gets the number it was first given, so each distinct one is stored once.
// Retrace 100 with sequence 2 packs to 100 * 65536 + 2 = 6553602. A retrace above kLastRetrace
// would lose its top bits.
void KeyScript::add(std::uint64_t retrace, const ScanBytes& bytes) {
    auto [slot, added] =
        sequence_index_.try_emplace(bytes, static_cast<std::uint16_t>(sequences_.size()));
    if (added) {
        if (sequences_.size() > 0xFFFF) throw std::length_error("key script: too many sequences");
        sequences_.push_back(bytes);
    }
    events_.push_back(retrace << 16 | slot->second);
}

void KeyScript::sort_by_retrace() {
    // The low 16 bits stay out of the comparison: they are sequence numbers and would reorder
    // events within one retrace.
    const auto by_retrace = [](std::uint64_t a, std::uint64_t b) { return a >> 16 < b >> 16; };
    // Scripts are nearly always written in order; sorting one that is costs a copy of it.
    if (std::is_sorted(events_.begin(), events_.end(), by_retrace)) return;
    std::stable_sort(events_.begin(), events_.end(), by_retrace);
}

std::vector<KeyEvent> KeyScript::events() const {
    std::vector<KeyEvent> result;
    for (std::size_t i = 0; i < size(); ++i) result.push_back({retrace(i), bytes(i)});
    return result;
}

KeyScript parse_key_script(std::istream& in, std::string_view source_name) {
    KeyScript script;
    std::string line;
    for (std::uint64_t line_number = 1; std::getline(in, line); ++line_number) {
        std::string_view content = line_number == 1 ? without_byte_order_mark(line) : line;
        content = content.substr(0, content.find('#'));
        if (split_words(content).empty()) continue;
        std::string problem;
        const KeyEvent event = parse_line(content, problem);
        if (!problem.empty()) {
            throw UsageError(escaped_input(source_name) + ":" + std::to_string(line_number) + ": " +
                             problem);
        }
        script.add(event.retrace, event.bytes);
    }
    script.sort_by_retrace();
    return script;
}

KeyScript load_key_script(const std::string& path) {
    InputFile file(path, "key script");
    return parse_key_script(file.stream(), path);
}

void KeyScriptPlayer::queue_due(std::uint64_t retrace, platform::KeyboardController& keyboard) {
    // The <= also sends events of retraces that were passed over. next_ only moves forward here,
    // so an event is queued again only after seek_after() goes back.
    for (; next_ < script_.size() && script_.retrace(next_) <= retrace; ++next_) {
        for (std::uint8_t byte : script_.bytes(next_)) keyboard.enqueue(byte);
    }
}

// Bisects for the first event later than retrace. With events at 100, 130 and 140, seeking after
// 130 tries index 1, then 2, and leaves next_ at 2. When no event is later, next_ becomes size()
// and nothing more is queued.
void KeyScriptPlayer::seek_after(std::uint64_t retrace) {
    std::size_t low = 0;
    std::size_t high = script_.size();
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (script_.retrace(middle) <= retrace) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    next_ = low;
}

std::string recorded_key_lines(std::uint64_t retrace, const ScanBytes& bytes, bool down) {
    const std::string at = std::to_string(retrace);
    if (const auto name = key_name_for(bytes, down)) {
        return at + (down ? " down " : " up ") + std::string(*name) + "\n";
    }
    // Raw bytes are written as "down": it queues the byte exactly as written.
    std::string lines;
    // The lines share one retrace, and the stable sort keeps the bytes in this order on replay.
    for (std::uint8_t byte : bytes) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "0x%02X", byte);
        lines += at + " down " + hex + "\n";
    }
    return lines;
}

}  // namespace host
