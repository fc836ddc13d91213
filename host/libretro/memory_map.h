// The game's variables for the frontend's memory views (RetroArch's cheats and achievements, its
// READ_CORE_MEMORY command): one block of bytes laid out as the state file keeps them
// (host/state/game_variables.h): the modules' state lists in their fixed order, every integer
// big-endian in its own width, records field by field, arrays element by element, a pointer as
// its 4-byte index. The layout changes only when a state list does; docs/memory-map.md gives
// each variable's place, made from the same lists.
//
// The block is a copy, made again after every retrace and every load: what a frontend writes
// into it never reaches the game.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace host::libretro {

struct VariablePlace {
    std::string name;
    std::size_t offset = 0;
    std::size_t size = 0;
    std::string type;  // "u8", "i16[4]", "actor[16]", "index" ...
};

// Every variable of the game, in the block's order.
std::vector<VariablePlace> variable_places();
// The fields of the game's records, each as a place inside one record.
struct RecordLayout {
    std::string name;
    std::vector<VariablePlace> fields;
};
std::vector<RecordLayout> record_layouts();
// The tables of docs/memory-map.md, as Markdown.
std::string memory_map_tables();

class MemoryMap {
  public:
    MemoryMap();
    // The variables as they are now.
    void refresh();
    std::span<std::uint8_t> bytes() { return bytes_; }

  private:
    std::vector<std::uint8_t> bytes_;
};

}  // namespace host::libretro
