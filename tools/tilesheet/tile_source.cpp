/*
 * Turns tile source text into the finished sheet in two stages. add_source runs a new FileParser
 * over each file, which hands every line to the directive reader or, while a picture lacks rows,
 * to the picture reader, and then stores the finished blocks as separate tiles. build starts from
 * a fully transparent sheet and looks up base entries only then, so a tile may be drawn on one
 * that a later line or file defines. Tiles keep their file and line, so faults found at either
 * stage can name the source.
 */
#include "tools/tilesheet/tile_source.h"

#include <algorithm>
#include <charconv>
#include <sstream>
#include <string_view>

namespace tilesheet {
namespace {

constexpr char TRANSPARENT_CHAR = '.';
constexpr char KEEP_BASE_CHAR = '-';
constexpr char COMMENT_CHAR = '#';

// Refers to the file name without copying it, so a Place must not outlive that string.
struct Place {
    const std::string& file;
    int line;

    std::string text() const { return file + ":" + std::to_string(line); }
    [[noreturn]] void fail(const std::string& what) const {
        throw SourceError(text() + ": " + what);
    }
};

std::vector<std::string> split_words(std::string_view text) {
    std::vector<std::string> words;
    std::istringstream stream{std::string(text)};
    for (std::string word; stream >> word;) words.push_back(word);
    return words;
}

// from_chars stops at the first character that doesn't fit, so the end check is what rejects
// "12x"; a value too big for int sets the error instead.
int parse_number(const std::string& word, int low, int high, const Place& place, const char* what) {
    int value = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (error != std::errc{} || end != word.data() + word.size() || value < low || value > high) {
        place.fail(std::string(what) + " must be a number from " + std::to_string(low) + " to " +
                   std::to_string(high) + ", not '" + word + "'");
    }
    return value;
}

// A "tile" line with the picture rows read so far.
struct PictureBlock {
    // Left to right as on the tile line; pixels uses the same order, and one base serves all the
    // entries.
    std::vector<int> entries;
    std::optional<int> base;
    std::string origin;
    int rows_read = 0;
    std::vector<std::array<int, TILE_BYTES>> pixels;
};

class FileParser {
  public:
    // The map is the caller's and gains every entry this parser meets; both arguments must outlive
    // the parser.
    FileParser(const std::string& file_name, std::map<int, std::string>& defined)
        : file_(file_name), defined_(defined) {}

    // Returns the blocks of the file once it has been read to its end.
    std::vector<PictureBlock> parse(std::istream& text) {
        std::string line;
        int number = 0;
        while (std::getline(text, line)) {
            ++number;
            const Place place{file_, number};
            // Also drops the carriage return of CRLF files. On a blank line the search gives npos,
            // and npos + 1 wraps to 0, so the whole line goes.
            line.erase(line.find_last_not_of(" \t\r") + 1);
            // Inside a picture nothing is skipped: a blank line fails the width check and '#' is
            // taken as a pixel character.
            if (in_picture()) {
                read_picture_row(line, place);
            } else {
                read_directive(line, place);
            }
        }
        if (in_picture()) {
            const PictureBlock& block = blocks_.back();
            Place{file_, number}.fail("the picture that starts at " + block.origin + " has " +
                                      std::to_string(block.rows_read) + " of its 16 rows");
        }
        // Empties the parser, so each one serves a single file.
        return std::move(blocks_);
    }

  private:
    bool in_picture() const { return !blocks_.empty() && blocks_.back().rows_read < TILE_SIZE; }

    void read_directive(const std::string& line, const Place& place) {
        const std::vector<std::string> words =
            split_words(std::string_view(line).substr(0, line.find(COMMENT_CHAR)));
        if (words.empty()) return;
        if (words[0] == "colour") {
            read_colour(words, place);
        } else if (words[0] == "tile") {
            read_tile_line(words, place);
        } else {
            place.fail("expected 'colour', 'tile' or a comment, not '" + words[0] + "'");
        }
    }

    void read_colour(const std::vector<std::string>& words, const Place& place) {
        if (words.size() != 3 || words[1].size() != 1) {
            place.fail("a colour line is 'colour CHARACTER INDEX'");
        }
        const char name = words[1][0];
        if (name == TRANSPARENT_CHAR || name == KEEP_BASE_CHAR) {
            place.fail(std::string("'") + name + "' has a fixed meaning and cannot be a colour");
        }
        // Checked per file, since every parser starts with an empty legend.
        if (legend_.contains(name)) {
            place.fail(std::string("'") + name + "' is already in this file's legend");
        }
        legend_[name] = parse_number(words[2], 0, TRANSPARENT - 1, place, "a colour index");
    }

    void read_tile_line(const std::vector<std::string>& words, const Place& place) {
        PictureBlock block;
        block.origin = place.text();
        for (std::size_t i = 1; i < words.size(); ++i) {
            if (words[i] == "on") {
                // In "tile 101 on 121" there are four words and 'on' is at 2, so 2 + 2 matches; a
                // missing or extra word after it does not.
                if (i + 2 != words.size()) place.fail("'on' is followed by one base entry");
                block.base = parse_number(words[i + 1], 0, TILE_COUNT - 1, place, "a base entry");
                break;
            }
            const int entry = parse_number(words[i], 0, TILE_COUNT - 1, place, "a sheet entry");
            if (const auto earlier = defined_.find(entry); earlier != defined_.end()) {
                place.fail("entry " + std::to_string(entry) + " is already defined at " +
                           earlier->second);
            }
            // Recorded at once, so "tile 5 5" already fails on its second 5.
            defined_[entry] = place.text();
            block.entries.push_back(entry);
        }
        // Catches "tile on 121" too, and keeps the count - 1 in read_picture_row from wrapping
        // below zero.
        if (block.entries.empty()) place.fail("a tile line names at least one sheet entry");
        block.pixels.resize(block.entries.size());
        blocks_.push_back(std::move(block));
    }

    void read_picture_row(const std::string& line, const Place& place) {
        PictureBlock& block = blocks_.back();
        const std::size_t count = block.entries.size();
        // Three tiles take 3 * 16 + 2 = 50 characters, the 2 being the gaps between them.
        const std::size_t width = count * TILE_SIZE + (count - 1);
        if (line.size() != width) {
            place.fail("a picture row of " + std::to_string(count) + " tile(s) is " +
                       std::to_string(width) + " characters wide, this one is " +
                       std::to_string(line.size()));
        }
        for (std::size_t tile = 0; tile < count; ++tile) {
            // With the gap each tile advances 17 characters: the third starts at 34, and the space
            // before it is at 33.
            const std::size_t start = tile * (TILE_SIZE + 1);
            if (tile > 0 && line[start - 1] != ' ') {
                place.fail("pictures side by side are one space apart");
            }
            for (int column = 0; column < TILE_SIZE; ++column) {
                block.pixels[tile][block.rows_read * TILE_SIZE + column] =
                    pixel_value(line[start + column], block, place);
            }
        }
        // The sixteenth row makes in_picture false, so the next line is read as a directive.
        ++block.rows_read;
    }

    int pixel_value(char c, const PictureBlock& block, const Place& place) const {
        if (c == TRANSPARENT_CHAR) return TRANSPARENT;
        if (c == KEEP_BASE_CHAR) {
            // Guarantees that every KEEP_BASE pixel belongs to a tile with a base, which resolve
            // relies on when it dereferences it.
            if (!block.base) place.fail("'-' keeps the base pixel, but this tile has no 'on' base");
            return KEEP_BASE;
        }
        const auto colour = legend_.find(c);
        if (colour == legend_.end()) {
            place.fail(std::string("'") + c + "' is not in this file's legend");
        }
        return colour->second;
    }

    const std::string& file_;
    std::map<int, std::string>& defined_;
    std::map<char, int> legend_;
    std::vector<PictureBlock> blocks_;
};

}  // namespace

void SheetBuilder::add_source(const std::string& file_name, std::istream& text) {
    std::map<int, std::string> defined;
    // Seeded from earlier files, so a second definition is caught across files as well as within
    // one.
    for (const auto& [entry, tile] : tiles_) defined[entry] = tile.origin;
    // parse finishes before the first tile is stored, so a file with a fault leaves tiles_
    // unchanged.
    for (PictureBlock& block : FileParser(file_name, defined).parse(text)) {
        for (std::size_t i = 0; i < block.entries.size(); ++i) {
            tiles_[block.entries[i]] = Tile{block.pixels[i], block.base, block.origin};
        }
    }
}

Sheet SheetBuilder::build() const {
    Sheet sheet;
    sheet.fill(TRANSPARENT);
    std::vector<int> state(TILE_COUNT, 0);
    // Entries may come up again here after being resolved as another's base; resolve returns at
    // once for those.
    for (const auto& entry : tiles_) resolve(entry.first, sheet, state);
    return sheet;
}

std::string SheetBuilder::origin(int entry) const {
    const auto tile = tiles_.find(entry);
    return tile == tiles_.end() ? std::string() : tile->second.origin;
}

// Depth first, so a base is in the sheet before the tiles drawn on it; state 1 marks an entry
// whose bases are being resolved, and meeting it again means the bases go round in a loop.
void SheetBuilder::resolve(int entry, Sheet& sheet, std::vector<int>& state) const {
    // UNSEEN must stay 0, the value build fills the vector with. If 1 is on 2 and 2 on 1,
    // resolving 1 leads to 2 and back to 1, still RESOLVING, which throws.
    enum { UNSEEN, RESOLVING, DONE };
    if (state[entry] == DONE) return;
    const Tile& tile = tiles_.at(entry);
    if (state[entry] == RESOLVING) {
        throw SourceError(tile.origin + ": the base entries of entry " + std::to_string(entry) +
                          " lead back to it");
    }
    state[entry] = RESOLVING;
    if (tile.base) {
        // Tested before the recursive call, whose at() would otherwise throw an out_of_range
        // without file and line.
        if (!tiles_.contains(*tile.base)) {
            throw SourceError(tile.origin + ": base entry " + std::to_string(*tile.base) +
                              " is not defined");
        }
        resolve(*tile.base, sheet, state);
    }
    for (int i = 0; i < TILE_BYTES; ++i) {
        // Reads the base's finished pixel, so chains of bases work and a transparent base pixel
        // stays 255. For entry 101 on 121, pixel i comes from 121 * 256 + i = 30976 + i.
        const int pixel =
            tile.pixels[i] == KEEP_BASE ? sheet[*tile.base * TILE_BYTES + i] : tile.pixels[i];
        sheet[entry * TILE_BYTES + i] = static_cast<std::uint8_t>(pixel);
    }
    state[entry] = DONE;
}

}  // namespace tilesheet
