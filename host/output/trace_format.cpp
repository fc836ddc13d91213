/*
 * Builds the trace's records as text from a state snapshot. Both format functions chain calls on a
 * JsonObject, which appends to one string, so the order of the calls is the order of the fields.
 * The map, the actors and the sound are first made into strings by helpers; the actors and the
 * sound, being JSON already, go in unquoted. No newline is added at the end of a record.
 */
#include "host/output/trace_format.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string_view>
#include <utility>

namespace host {
namespace {

// A record is written for every pass of the frame loop, tens of thousands a second headless:
// numbers go straight into the text, with no string of their own.
void append_number(std::string& text, long long value) {
    // The longest value, -9223372036854775808, takes 20 characters, so to_chars cannot run out of
    // room. It writes no terminator, hence the append by range.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    text.append(digits, end);
}

// Builds one JSON object by appending. Names are not checked for duplicates, and raw_field takes
// its text as it is, so the caller must pass complete, valid JSON.
class JsonObject {
  public:
    JsonObject() {
        text_.reserve(1024);
        text_ = "{";
    }
    JsonObject& field(std::string_view name, long long value) {
        key(name);
        append_number(text_, value);
        return *this;
    }
    JsonObject& string_field(std::string_view name, std::string_view value) {
        key(name);
        append_string(value);
        return *this;
    }
    JsonObject& raw_field(std::string_view name, std::string_view json) {
        key(name);
        text_ += json;
        return *this;
    }
    // Moves the text out, so the object is finished with after this call.
    std::string finish() {
        text_ += '}';
        return std::move(text_);
    }

  private:
    void key(std::string_view name) {
        // A length above 1 means something follows the opening brace, so a comma is due.
        if (text_.size() > 1) text_ += ',';
        append_string(name);
        text_ += ':';
    }
    void append_string(std::string_view s) {
        text_ += '"';
        // The cast matters where char is signed: bytes from 0x80 up would be negative and pass for
        // control characters. They are copied unchanged, so the output is UTF-8 only if the input
        // is.
        const bool plain = std::all_of(s.begin(), s.end(), [](char c) {
            return c != '"' && c != '\\' && static_cast<unsigned char>(c) >= 0x20;
        });
        if (plain) {
            text_.append(s);
            text_ += '"';
            return;
        }
        for (char c : s) {
            if (c == '"' || c == '\\') {
                text_ += '\\';
                text_ += c;
            } else if (static_cast<unsigned char>(c) < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                text_ += escaped;
            } else {
                text_ += c;
            }
        }
        text_ += '"';
    }

    std::string text_;
};

std::string actors_json(const vosk::StateSnapshot& state) {
    std::string json = "[";
    json.reserve(state.actors.size() * 48);
    for (const vosk::ActorSnapshot& a : state.actors) {
        if (json.size() > 1) json += ',';
        json += '[';
        // The length of the text cannot tell the first field, because the outer bracket and
        // earlier actors are already in it.
        bool first = true;
        vosk::visit_actor_fields(a, [&json, &first](const char*, int field) {
            if (!first) json += ',';
            first = false;
            append_number(json, field);
        });
        json += ']';
    }
    json += ']';
    return json;
}

std::string map_hex(const vosk::StateSnapshot& state) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(state.map.size() * 2);
    for (std::uint8_t code : state.map) {
        // High digit first, and two digits for each code: 0x0a gives "0a", so code i is at
        // position 2 * i.
        hex += kDigits[code >> 4];
        hex += kDigits[code & 0x0F];
    }
    return hex;
}

std::string sound_json(const vosk::StateSnapshot& state) {
    // Tested before the name becomes a string_view, which must not be built from a null pointer.
    if (state.sound_name == nullptr) return "null";
    return JsonObject()
        .string_field("name", state.sound_name)
        .field("index", state.sound_index)
        .finish();
}

}  // namespace

std::string format_level_record(const vosk::StateSnapshot& state) {
    return JsonObject()
        .string_field("type", "level")
        .field("level_number", state.level_number)
        .field("player_start_x", state.player_start_x)
        .field("player_start_y", state.player_start_y)
        .field("exit_tile_x", state.exit_tile_x)
        .field("exit_tile_y", state.exit_tile_y)
        .field("rng", state.rng)
        .string_field("map", map_hex(state))
        .raw_field("actors", actors_json(state))
        .finish();
}

std::string format_pass_record(const vosk::StateSnapshot& state, std::uint64_t retrace) {
    JsonObject record;
    record.string_field("type", "pass")
        .field("retrace", static_cast<long long>(retrace))
        .field("frame_counter", state.frame_counter)
        .field("level_number", state.level_number)
        .field("level_clear_state", state.level_clear_state)
        .field("caught_state", state.caught_state)
        .field("fade_state", state.fade_state)
        .field("actors_enabled", state.actors_enabled)
        .field("camera_idle_frames", state.camera_idle_frames)
        .field("camera_tile_x", state.camera_tile_x)
        .field("camera_tile_y", state.camera_tile_y)
        .field("fine_scroll_x", state.fine_scroll_x)
        .field("fine_scroll_y", state.fine_scroll_y)
        .field("items_collected", state.items_collected)
        .field("rng", state.rng);
    // Names and flags are paired by index, so the two arrays must keep the same order.
    for (std::size_t i = 0; i < state.input_flags.size(); ++i) {
        record.field(vosk::input_flag_names[i], state.input_flags[i]);
    }
    return record.raw_field("sound", sound_json(state))
        .raw_field("actors", actors_json(state))
        .finish();
}

}  // namespace host
