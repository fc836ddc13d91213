/*
 * Builds Markdown tables afresh on each call: four straight from the platform's field lists
 * through field_table, and one row by row from the ranges that game_variable_ranges collects, so a
 * changed list changes its table without an edit here.
 */
#include "host/state/format_tables.h"

#include "host/state/field_bytes.h"
#include "host/state/game_variables.h"
#include "platform/machine_state.h"

namespace host {

std::vector<FormatTable> state_format_tables() {
    std::string ranges = "| variable | values |\n|---|---|\n";
    for (const VariableRange& range : game_variable_ranges()) {
        ranges += "| `" + range.name + "` | " + std::to_string(range.lowest) + ".." +
                  std::to_string(range.highest) + " |\n";
    }
    return {
        {"MACH", field_table<platform::PcState>(platform::kMachineFields)},
        {"VGA", field_table<platform::VgaState>(platform::kVgaFields)},
        {"PIT", field_table<platform::PitSpeakerState>(platform::kPitSpeakerFields)},
        {"KBD", field_table<platform::KeyboardState>(platform::kKeyboardFields)},
        {"GAME ranges", ranges},
    };
}

}  // namespace host
