/*
 * Runs the game program for a test and turns what it leaves behind into data the test can check.
 * play() writes the key script, builds the command line, runs the program and, after exit code 0,
 * reads the outputs back: the trace as records, the shots as images, the WAV as samples. Each
 * trace line passes through a small JSON reader and is then sorted into a TraceRecord, which the
 * lookup functions search. The remaining functions turn map positions into screen positions and
 * compare screen pixels with the tile sheet in the default palette. Input that the parsers reject
 * ends in an exception, not in a partial result.
 */
#include "acceptance_support.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <stdexcept>

#include "data/palette.h"
#include "data/tile_sheet.h"

namespace acceptance {
namespace {

// Just enough JSON for the trace: objects, arrays, integers, strings without escapes, null.
struct JsonValue {
    enum class Kind { null, number, string, array, object } kind = Kind::null;
    std::int64_t number = 0;
    std::string text;
    std::vector<JsonValue> items;
    // Kept in file order with duplicates, so when record_from() meets a repeated numeric key the
    // later value wins.
    std::vector<std::pair<std::string, JsonValue>> members;
};

// Recursive descent over one string with a single cursor, pos_. Tokens are reached through peek(),
// which skips the space before them.
class JsonReader {
  public:
    explicit JsonReader(const std::string& text) : text_(text) {}

    JsonValue read_document() {
        JsonValue value = read_value();
        skip_space();
        if (pos_ != text_.size()) fail("text after the record");
        return value;
    }

  private:
    [[noreturn]] void fail(const std::string& what) const {
        throw std::runtime_error("trace: " + what + " at column " + std::to_string(pos_ + 1));
    }
    void skip_space() {
        while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
    }
    // Leaves pos_ on the returned character, so a caller can consume it with a plain ++pos_.
    char peek() {
        skip_space();
        if (pos_ >= text_.size()) fail("unexpected end");
        return text_[pos_];
    }
    void expect(char c) {
        if (peek() != c) fail(std::string("expected '") + c + "'");
        ++pos_;
    }
    // After an item of an object or array: true (and past the comma) when another follows.
    bool next_item() {
        // Without a comma nothing is consumed. The caller's loop then ends and its expect() of the
        // closing bracket rejects anything else that stands there.
        if (peek() != ',') return false;
        ++pos_;
        return true;
    }
    std::string read_string() {
        expect('"');
        const std::size_t end = text_.find('"', pos_);
        if (end == std::string::npos) fail("unterminated string");
        std::string s = text_.substr(pos_, end - pos_);
        pos_ = end + 1;
        return s;
    }
    JsonValue read_value() {
        JsonValue v;
        const char c = peek();
        if (c == '{') {
            v.kind = JsonValue::Kind::object;
            ++pos_;
            // The peek() before the first pass lets an empty object skip the loop; after a comma
            // another member is required.
            for (bool more = peek() != '}'; more; more = next_item()) {
                std::string key = read_string();
                expect(':');
                v.members.emplace_back(std::move(key), read_value());
            }
            expect('}');
        } else if (c == '[') {
            v.kind = JsonValue::Kind::array;
            ++pos_;
            for (bool more = peek() != ']'; more; more = next_item()) {
                v.items.push_back(read_value());
            }
            expect(']');
        } else if (c == '"') {
            v.kind = JsonValue::Kind::string;
            v.text = read_string();
        } else if (text_.compare(pos_, 4, "null") == 0) {
            // The value keeps Kind::null, so record_from() stores no number for such a key.
            pos_ += 4;
        } else {
            std::size_t used = 0;
            try {
                // The slice avoids copying the rest of a long line, and 24 characters hold any
                // 64-bit value with its sign. stoll stops at the first character that is not a
                // digit: for "-12,7" it gives -12 with used = 3, leaving pos_ on the comma.
                v.number = std::stoll(text_.substr(pos_, 24), &used);
            } catch (const std::exception&) {
                fail("expected a value");
            }
            v.kind = JsonValue::Kind::number;
            pos_ += used;
        }
        return v;
    }

    // Only a reference: the string must outlive the reader.
    const std::string& text_;
    std::size_t pos_ = 0;
};

TraceActor actor_from(const JsonValue& v) {
    if (v.items.size() != 10) throw std::runtime_error("trace: an actor needs 10 numbers");
    int n[10];
    for (int i = 0; i < 10; ++i) n[i] = static_cast<int>(v.items[i].number);
    return {n[0], n[1], n[2], n[3], n[4], n[5], n[6], n[7], n[8], n[9]};
}

std::vector<std::uint8_t> map_from_hex(const std::string& hex) {
    // Two digits for each tile of a 64 x 64 map. Digits 2i and 2i + 1 make byte i, so "62" becomes
    // 0x62.
    if (hex.size() != 8192) throw std::runtime_error("trace: a map needs 8192 hex digits");
    std::vector<std::uint8_t> map(4096);
    for (std::size_t i = 0; i < map.size(); ++i) {
        map[i] = static_cast<std::uint8_t>(std::stoi(hex.substr(2 * i, 2), nullptr, 16));
    }
    return map;
}

TraceRecord record_from(const JsonValue& object) {
    TraceRecord r;
    for (const auto& [key, value] : object.members) {
        if (key == "type") {
            r.type = value.text;
        } else if (key == "actors") {
            for (const JsonValue& a : value.items) r.actors.push_back(actor_from(a));
        } else if (key == "map") {
            r.map = map_from_hex(value.text);
        } else if (key == "sound") {
            // A null sound has no members, so the record's sound fields keep their defaults.
            for (const auto& [k, v] : value.members) {
                if (k == "name") r.sound_name = v.text;
                if (k == "index") r.sound_index = static_cast<int>(v.number);
            }
        } else if (value.kind == JsonValue::Kind::number) {
            // Numeric members without a branch of their own are filed under their key; other kinds
            // are dropped.
            r.numbers[key] = value.number;
        }
    }
    return r;
}

std::uint16_t little16(const std::string& bytes, std::size_t at) {
    // Low byte first. The unsigned casts keep bytes from 0x80 up from spreading their sign: 0x80,
    // 0xBB gives 0xBB80, which is 48000.
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                      static_cast<unsigned char>(bytes[at + 1]) << 8);
}

std::uint32_t little32(const std::string& bytes, std::size_t at) {
    return little16(bytes, at) | static_cast<std::uint32_t>(little16(bytes, at + 2)) << 16;
}

}  // namespace

std::vector<TraceRecord> parse_trace(const std::string& text) {
    std::vector<TraceRecord> records;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty()) records.push_back(record_from(JsonReader(line).read_document()));
    }
    return records;
}

// The tag names the run's files, so two runs with the same tag write over each other's.
GameRun play(const RunRequest& request) {
    using host_test::output_path;
    const std::string keys = host_test::write_output_file(request.tag + ".keys", request.keys);
    const std::string trace = output_path(request.tag + ".jsonl");
    const std::string wav = output_path(request.tag + ".wav");
    std::string args = "--headless --time " + std::to_string(request.time) + " --keys '" + keys +
                       "' --trace '" + trace + "'";
    for (int r : request.shots) {
        args += " --shot " + std::to_string(r) + ":'" +
                output_path(request.tag + "_" + std::to_string(r) + ".png") + "'";
    }
    if (request.sound) args += " --wav '" + wav + "'";
    // Otherwise a trace left by an earlier run with this tag could be read as this run's.
    std::filesystem::remove(trace);

    GameRun run;
    run.result = host_test::run_mrvosk(args, request.tag);
    // Trace, shots and sound stay empty here, so check exit_code before using them.
    if (run.result.exit_code != 0) return run;
    run.trace = parse_trace(host_test::read_file(trace));
    for (int r : request.shots) {
        run.shots[r] =
            host::read_png_rgb(output_path(request.tag + "_" + std::to_string(r) + ".png"));
    }
    if (request.sound) run.sound = read_wav_48k_mono(wav);
    return run;
}

// Needs an exact retrace and gives null when no pass has it. The pointer leads into the trace and
// lasts only as long as that vector is left unchanged.
const TraceRecord* pass_at(const std::vector<TraceRecord>& trace, std::int64_t retrace) {
    for (const TraceRecord& r : trace) {
        if (r.is_pass() && r["retrace"] == retrace) return &r;
    }
    return nullptr;
}

// The latest pass at or before the retrace whose frame_counter is even, or null. With counter 10
// at retrace 559 and 11 at 560, asking for 560 gives the pass at 559. Stopping at the first later
// pass relies on the trace being in ascending retrace order.
const TraceRecord* shown_pass(const std::vector<TraceRecord>& trace, std::int64_t retrace) {
    const TraceRecord* shown = nullptr;
    for (const TraceRecord& r : trace) {
        if (!r.is_pass()) continue;
        if (r["retrace"] > retrace) break;
        if (r["frame_counter"] % 2 == 0) shown = &r;
    }
    return shown;
}

std::vector<const TraceRecord*> level_records(const std::vector<TraceRecord>& trace) {
    std::vector<const TraceRecord*> levels;
    for (const TraceRecord& r : trace) {
        if (r.is_level()) levels.push_back(&r);
    }
    return levels;
}

std::vector<std::int16_t> read_wav_48k_mono(const std::string& path) {
    const std::string bytes = host_test::read_file(path);
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0)
        throw std::runtime_error(path + ": not a WAV file");
    bool format_ok = false;
    // Walks the chunks, each an id and a size in 8 bytes before its body. Unknown chunks are
    // stepped over; the format must come before the data.
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        const std::string id = bytes.substr(at, 4);
        const std::uint32_t size = little32(bytes, at + 4);
        const std::size_t body = at + 8;
        if (id == "fmt ") {
            format_ok = little16(bytes, body) == 1 && little16(bytes, body + 2) == 1 &&
                        little32(bytes, body + 4) == 48000 && little16(bytes, body + 14) == 16;
        } else if (id == "data") {
            if (!format_ok) throw std::runtime_error(path + ": not 48 kHz 16-bit mono PCM");
            // The declared size is capped at the bytes present, and an odd last byte is dropped.
            const std::size_t count = std::min<std::size_t>(size, bytes.size() - body) / 2;
            std::vector<std::int16_t> samples(count);
            for (std::size_t i = 0; i < count; ++i) {
                samples[i] = static_cast<std::int16_t>(little16(bytes, body + 2 * i));
            }
            return samples;
        }
        // RIFF pads odd-sized chunks to an even length: a body of 5 bytes takes 6.
        at = body + size + (size & 1);
    }
    throw std::runtime_error(path + ": no data chunk");
}

Rgb widen_dac(int red6, int green6, int blue6) {
    // The top two bits are repeated at the bottom so that full scale reaches 255: 63 becomes 252 |
    // 3 = 255, and 48 becomes 192 | 3 = 195.
    const auto widen = [](int v) { return static_cast<std::uint8_t>((v << 2) | (v >> 4)); };
    return {widen(red6), widen(green6), widen(blue6)};
}

Rgb default_colour(int index) {
    const std::uint8_t* c = &vosk::default_palette[index * 3];
    // The palette's 8-bit values are cut to 6 bits before widening, so an entry of 0xC0 is
    // expected on screen as 0xC3.
    return widen_dac(c[0] >> 2, c[1] >> 2, c[2] >> 2);
}

Rgb pixel_at(const host::RgbImage& image, int x, int y) {
    const std::uint8_t* p = image.pixel(x, y);
    return {p[0], p[1], p[2]};
}

ScreenPoint screen_position(const TraceRecord& pass, int map_x, int map_y) {
    // The camera stands at whole tiles plus a scroll in pixels: at tile 10 with scroll 5, map x
    // 240 lands on screen x 75. Points left of or above the camera come out negative.
    return {map_x - static_cast<int>(pass["camera_tile_x"] * 16 + pass["fine_scroll_x"]),
            map_y - static_cast<int>(pass["camera_tile_y"] * 16 + pass["fine_scroll_y"])};
}

SpriteMatch match_sprite(const host::RgbImage& image, int tile, int x, int y, int clip_rows) {
    SpriteMatch m;
    for (int row = 0; row < vosk::TILE_SIZE; ++row) {
        for (int col = 0; col < vosk::TILE_SIZE; ++col) {
            const std::uint8_t index = vosk::tile_sheet[tile * vosk::TILE_BYTES + row * 16 + col];
            const int sx = x + col, sy = y + row;
            // Transparent and clipped pixels enter neither count. The lower bound is clip_rows,
            // not the image height, so a sprite reaching past the playfield is judged only by its
            // rows above that limit.
            if (index == vosk::TRANSPARENT || sx < 0 || sx >= image.width || sy < 0 ||
                sy >= clip_rows)
                continue;
            ++m.compared;
            if (pixel_at(image, sx, sy) == default_colour(index)) ++m.matching;
        }
    }
    return m;
}

}  // namespace acceptance
