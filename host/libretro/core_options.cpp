/*
 * Builds the table of option keys and choices for the frontend and turns its answers back into
 * CoreOptions, with the same key constants used both ways so that the two cannot drift apart.
 */
#include "host/libretro/core_options.h"

#include <array>
#include <charconv>
#include <string>
#include <string_view>

namespace host::libretro {
namespace {

constexpr const char* kMazeSeed = "mrvosk_maze_seed";
constexpr const char* kSound = "mrvosk_sound";
constexpr int kLargestSeedOffered = 100;

// "Maze seed (at the next start); now|1|2|...|100"
std::string maze_seed_choices() {
    std::string choices = "Maze seed (at the next start); now";
    for (int seed = 1; seed <= kLargestSeedOffered; ++seed) choices += "|" + std::to_string(seed);
    return choices;
}

std::optional<std::int64_t> seed_of(std::string_view value) {
    std::int64_t seed = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), seed);
    // Parsing stops at the first character that is no digit, so "12x" gives 12 without an error
    // and only the end check refuses it; "now" fails at once.
    if (error != std::errc{} || end != value.data() + value.size()) return std::nullopt;
    return seed;
}

}  // namespace

std::span<const retro_variable> option_variables() {
    // The table below holds a bare pointer into this string, so the string must be built first and
    // live as long.
    static const std::string seeds = maze_seed_choices();
    static const std::array<retro_variable, 3> variables = {{
        {kMazeSeed, seeds.c_str()},
        {kSound, "Sound (the PC speaker); on|off"},
        {nullptr, nullptr},
    }};
    return variables;
}

CoreOptions read_core_options(const std::function<const char*(const char* key)>& value_of) {
    CoreOptions options;
    // A null answer leaves the field at its default.
    if (const char* seed = value_of(kMazeSeed)) options.maze_seed = seed_of(seed);
    if (const char* sound = value_of(kSound)) options.sound = std::string_view(sound) != "off";
    return options;
}

}  // namespace host::libretro
