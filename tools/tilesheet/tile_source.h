// The tile sheet's source form: text files in which every tile is a picture of 16 rows of 16
// characters, with a legend per file that maps characters to palette indices. SheetBuilder reads
// them and puts together the 65,536-byte sheet the game carries.
//
//   # A comment; blank lines are ignored.
//   colour G 48          one character (not '.', '-', '#' or a space) and a palette index 0..254
//   tile 36 37 38        one or more sheet entries, their pictures side by side, one space apart
//   <16 picture rows>
//   tile 101 on 121      '-' in the picture keeps the pixel of sheet entry 121 there
//   <16 picture rows>
//
// '.' is always 255, the transparent value. A legend holds for the rest of its file only. Every
// entry may be defined once; entries no file defines stay fully transparent.
#pragma once

#include <array>
#include <cstdint>
#include <istream>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tilesheet {

constexpr int TILE_SIZE = 16;
constexpr int TILE_COUNT = 256;
constexpr int TILE_BYTES = TILE_SIZE * TILE_SIZE;
constexpr std::uint8_t TRANSPARENT = 255;

using Sheet = std::array<std::uint8_t, TILE_COUNT * TILE_BYTES>;

// A '-' pixel of a picture until the sheet is built and it becomes its base entry's pixel.
constexpr int KEEP_BASE = -1;

// The message starts with the file's name and line: "walls.txt:12: ...".
struct SourceError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class SheetBuilder {
  public:
    // Reads one source file. Throws SourceError at the first fault.
    void add_source(const std::string& file_name, std::istream& text);
    // The whole sheet, with every '-' pixel taken from its base entry. Throws SourceError when a
    // base entry is not defined or the bases form a loop.
    Sheet build() const;
    // "file:line" of the picture that defines the entry, or an empty text.
    std::string origin(int entry) const;

  private:
    struct Tile {
        std::array<int, TILE_BYTES> pixels{};  // palette indices or KEEP_BASE
        std::optional<int> base;
        std::string origin;
    };

    void resolve(int entry, Sheet& sheet, std::vector<int>& state) const;

    std::map<int, Tile> tiles_;
};

}  // namespace tilesheet
