/*
 * Finds the first place where two JSON Lines texts differ and puts it into words. Both texts are
 * cut into lines and compared as raw text; only the first unequal pair is taken apart, into fields
 * and, for actors and the map, into slots or tiles. Each level compares the part both sides have
 * and falls back to a difference in counts when that part is equal. Values stay JSON text, so
 * strings keep their quotes.
 */
#include "trace_diff.h"

#include <array>
#include <sstream>
#include <utility>
#include <vector>

namespace host_test {
namespace {

// getline drops the newline and does not show whether the last one was there: "a\nb" and "a\nb\n"
// both give two lines. first_trace_difference covers that case at its end.
std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Splits the inside of a JSON object or array at its top-level commas.
std::vector<std::string> split_top_level(const std::string& text) {
    // The first and last characters are taken to be the brackets and are skipped unchecked.
    // "[1,[2,3]]" gives "1" and "[2,3]"; "[]" gives one empty part, not none.
    std::vector<std::string> parts;
    if (text.size() < 2) return parts;
    int depth = 0;
    bool in_string = false;
    std::string current;
    for (std::size_t i = 1; i + 1 < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            if (c == '\\')
                current += text[i++];
            else if (c == '"')
                in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            ++depth;
        } else if (c == ']' || c == '}') {
            --depth;
        } else if (c == ',' && depth == 0) {
            parts.push_back(current);
            current.clear();
            continue;
        }
        current += c;
    }
    parts.push_back(current);
    return parts;
}

using Fields = std::vector<std::pair<std::string, std::string>>;

// Keeps the fields in the record's order, which record_difference relies on. For "type":"pass"
// colon is 5, so the name is type and the value is "pass" with its quotes.
Fields fields_of(const std::string& record) {
    Fields fields;
    for (const std::string& part : split_top_level(record)) {
        const std::size_t colon = part.find("\":");
        if (part.empty() || part[0] != '"' || colon == std::string::npos) {
            fields.emplace_back("?", part);
        } else {
            fields.emplace_back(part.substr(1, colon - 1), part.substr(colon + 2));
        }
    }
    return fields;
}

std::string value_of(const Fields& fields, const std::string& name) {
    for (const auto& [key, value] : fields) {
        if (key == name) return value;
    }
    return "?";
}

std::string describe_record(std::size_t index, const Fields& fields) {
    std::string text = "record " + std::to_string(index + 1) + " (" + value_of(fields, "type");
    if (value_of(fields, "type") == "\"pass\"") text += ", retrace " + value_of(fields, "retrace");
    if (value_of(fields, "type") == "\"level\"")
        text += ", level " + value_of(fields, "level_number");
    return text + ")";
}

// The names go by position in an actor's array, so their order must match the trace; a position
// past the tenth is shown as its index.
constexpr std::array<const char*, 10> kActorFields = {
    "kind", "x", "y", "prev_x", "prev_y", "vx", "vy", "facing", "frame", "anim_tick"};

std::string actors_difference(const std::string& expected, const std::string& actual) {
    const auto e = split_top_level(expected);
    const auto a = split_top_level(actual);
    for (std::size_t slot = 0; slot < e.size() && slot < a.size(); ++slot) {
        if (e[slot] == a[slot]) continue;
        const auto ef = split_top_level(e[slot]);
        const auto af = split_top_level(a[slot]);
        for (std::size_t f = 0; f < ef.size() && f < af.size(); ++f) {
            if (ef[f] == af[f]) continue;
            const std::string name = f < kActorFields.size() ? kActorFields[f] : std::to_string(f);
            return "actors[" + std::to_string(slot) + "]." + name + ": expected " + ef[f] +
                   ", got " + af[f];
        }
        // Reached when no shared field differs, for example when one actor has more fields than
        // the other.
        return "actors[" + std::to_string(slot) + "]: expected " + e[slot] + ", got " + a[slot];
    }
    return "actors: expected " + std::to_string(e.size()) + " slots, got " +
           std::to_string(a.size());
}

std::string map_difference(const std::string& expected, const std::string& actual) {
    // Index 1 skips the opening quote, and each tile takes two hex digits, in rows of 64. A
    // difference at i = 131 is tile 65, shown as (1, 1).
    for (std::size_t i = 1; i + 2 < expected.size() && i + 2 < actual.size(); i += 2) {
        if (expected.compare(i, 2, actual, i, 2) == 0) continue;
        const std::size_t tile = (i - 1) / 2;
        return "map tile (" + std::to_string(tile % 64) + ", " + std::to_string(tile / 64) +
               "): expected 0x" + expected.substr(i, 2) + ", got 0x" + actual.substr(i, 2);
    }
    return "map: expected " + std::to_string(expected.size() - 2) + " hex digits, got " +
           std::to_string(actual.size() - 2);
}

std::string field_difference(const std::string& name, const std::string& expected,
                             const std::string& actual) {
    if (name == "actors") return actors_difference(expected, actual);
    if (name == "map") return map_difference(expected, actual);
    return "\"" + name + "\": expected " + expected + ", got " + actual;
}

std::string record_difference(std::size_t index, const std::string& expected,
                              const std::string& actual) {
    const Fields e = fields_of(expected);
    const Fields a = fields_of(actual);
    const std::string where = describe_record(index, e) + ": ";
    for (std::size_t i = 0; i < e.size() && i < a.size(); ++i) {
        // Fields are paired by position, so a missing or moved field is reported by name before
        // any values are compared at that position.
        if (e[i].first != a[i].first) {
            return where + "field " + std::to_string(i + 1) + " expected \"" + e[i].first +
                   "\", got \"" + a[i].first + "\"";
        }
        if (e[i].second != a[i].second)
            return where + field_difference(e[i].first, e[i].second, a[i].second);
    }
    return where + "expected " + std::to_string(e.size()) + " fields, got " +
           std::to_string(a.size());
}

}  // namespace

std::optional<std::string> first_trace_difference(const std::string& expected,
                                                  const std::string& actual) {
    const auto e = split_lines(expected);
    const auto a = split_lines(actual);
    for (std::size_t i = 0; i < e.size() && i < a.size(); ++i) {
        if (e[i] != a[i]) return record_difference(i, e[i], a[i]);
    }
    // A trace that merely stops early gets here, since the records both have are equal.
    if (e.size() != a.size()) {
        return "expected " + std::to_string(e.size()) + " records, got " + std::to_string(a.size());
    }
    // The lines are equal but the texts are not: just one of them ends in a newline.
    if (expected != actual) return "the traces differ in their line endings";
    return std::nullopt;
}

}  // namespace host_test
