// The tables of docs/state-format.md that are made from the code: each device section's fields,
// from the device's own field list, and the game variables a state's values are checked against,
// from the range column of the game's state lists. A test holds the document to them.
#pragma once

#include <string>
#include <vector>

namespace host {

struct FormatTable {
    std::string name;  // a section's tag without its spaces ("VGA"), or "GAME ranges"
    std::string markdown;
};

std::vector<FormatTable> state_format_tables();

}  // namespace host
