// The game's variables as bytes, walked from the modules' state lists (base/state_list.h) in
// their fixed order: every integer big-endian, records field by field, arrays element by element,
// pointers as their index in the pointer's table (-1 for null), interrupt handlers by what they
// are (interrupt_handlers.h).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace host {

std::vector<std::uint8_t> game_variables_now();
// What the variables hold when the program is loaded: the start of every run.
std::vector<std::uint8_t> game_variables_at_load();
// Throws StateError unless `bytes` are this game's variables: the size, and every pointer an
// index into its table.
void check_game_variables(std::span<const std::uint8_t> bytes);
// Puts checked bytes into the variables.
void restore_game_variables(std::span<const std::uint8_t> bytes);
// A variable whose row in its state list carries a range: check_game_variables refuses any other
// value.
struct VariableRange {
    std::string name;
    std::int64_t lowest = 0;
    std::int64_t highest = 0;
};
std::vector<VariableRange> game_variable_ranges();
// Names and sizes of the variables, in order, as one number: a state of a game whose variables
// differ is refused by it.
std::uint32_t game_variables_layout();

}  // namespace host
