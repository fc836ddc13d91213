// What the acceptance tests need to play the real program and read what it left behind: a run
// with a key script, its trace records, its shots and its sound.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "host/output/png_io.h"
#include "program_runner.h"

namespace acceptance {

// [kind, x, y, prev_x, prev_y, vx, vy, facing, frame, anim_tick]
struct TraceActor {
    int kind, x, y, prev_x, prev_y, vx, vy, facing, frame, anim_tick;
};

// One line of the trace: its numbers by field name, the actors in slot order, the map of a level
// record (4096 codes) and the sound of a pass record.
struct TraceRecord {
    std::string type;
    std::map<std::string, std::int64_t> numbers;
    std::vector<TraceActor> actors;
    std::vector<std::uint8_t> map;
    std::optional<std::string> sound_name;
    int sound_index = -1;

    bool is_pass() const { return type == "pass"; }
    bool is_level() const { return type == "level"; }
    // Throws std::out_of_range when the record has no such number.
    std::int64_t operator[](const std::string& field) const { return numbers.at(field); }
    std::uint8_t map_code(int tile_x, int tile_y) const { return map.at(tile_y * 64 + tile_x); }
    const TraceActor& player() const { return actors.at(0); }
};

// Throws std::runtime_error on a line that is not a record of the trace format.
std::vector<TraceRecord> parse_trace(const std::string& text);

struct GameRun {
    host_test::ProgramResult result;
    std::vector<TraceRecord> trace;
    std::map<int, host::RgbImage> shots;  // by retrace
    std::vector<std::int16_t> sound;      // 48 kHz mono, empty unless asked for
};

struct RunRequest {
    std::string tag;  // names the files in the case's output folder
    std::string keys;
    std::int64_t time = 1000;
    std::vector<int> shots;
    bool sound = false;
};

// Plays `request.keys` headless and collects the trace, the shots and, if asked, the sound.
GameRun play(const RunRequest& request);

// The pass record whose retrace is `retrace`, or null.
const TraceRecord* pass_at(const std::vector<TraceRecord>& trace, std::int64_t retrace);
// The pass record that describes the frame shown after retrace R (the shot at R): the page that
// an odd pass draws and flips is seen at the next retrace, so it is the record at the top of the
// even pass that follows it, the last one at or before R; its camera and actors are what the
// frame shows. Null if there is none.
const TraceRecord* shown_pass(const std::vector<TraceRecord>& trace, std::int64_t retrace);
std::vector<const TraceRecord*> level_records(const std::vector<TraceRecord>& trace);

// The samples of a 16-bit mono PCM WAV file at 48 kHz; throws std::runtime_error otherwise.
std::vector<std::int16_t> read_wav_48k_mono(const std::string& path);

using Rgb = std::array<std::uint8_t, 3>;
// What the screen shows for palette entry `index` of the game's default palette: the stored
// component divided by 4 into the DAC, whose 6 bits the scan-out widens to 8.
Rgb default_colour(int index);
Rgb widen_dac(int red6, int green6, int blue6);
Rgb pixel_at(const host::RgbImage& image, int x, int y);

// Where a map pixel appears on screen in a frame shown with the camera of `pass`.
struct ScreenPoint {
    int x, y;
};
ScreenPoint screen_position(const TraceRecord& pass, int map_x, int map_y);

constexpr int kPlayfieldRows = 188;
constexpr int kScreenRows = 200;

// Compares the opaque pixels of sheet tile `tile` drawn at screen (x, y), clipped to the rows
// above `clip_rows` (the playfield window by default), with the image; returns how many of them
// show the tile's colour and how many were compared.
struct SpriteMatch {
    int matching = 0;
    int compared = 0;
    bool all() const { return compared > 0 && matching == compared; }
};
SpriteMatch match_sprite(const host::RgbImage& image, int tile, int x, int y,
                         int clip_rows = kPlayfieldRows);

}  // namespace acceptance
