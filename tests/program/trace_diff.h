// Compares two traces (JSON Lines as mrvosk writes them) and describes the first difference in
// words: the record, its type and retrace, the field, and for actors and the map the slot or tile.
#pragma once

#include <optional>
#include <string>

namespace host_test {

// nullopt when the traces are identical.
std::optional<std::string> first_trace_difference(const std::string& expected,
                                                  const std::string& actual);

}  // namespace host_test
