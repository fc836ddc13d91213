// The tile source converter: pictures land in their sheet entries, '-' takes the base entry's
// pixels, and every fault names the file and the line.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tools/tilesheet/tile_source.h"

namespace {

using tilesheet::SheetBuilder;

// A full picture is 16 rows, the default; a smaller `count` builds the cut-short picture and the
// lines before a faulty row.
std::string rows(const std::string& row, int count = 16) {
    std::string text;
    for (int i = 0; i < count; ++i) text += row + "\n";
    return text;
}

// `name` stands in for a path: it is what `origin` and the error texts put before the line number.
void add(SheetBuilder& builder, const std::string& name, const std::string& text) {
    std::istringstream stream(text);
    builder.add_source(name, stream);
}

// Entry 7 needs entry 3 before any file has defined it, so this passes only if bases are resolved
// in `build`, once all sources are in.
TEST(TileSource, PicturesSideBySideFillTheirEntriesAndDashKeepsTheBaseFromAnyFile) {
    SheetBuilder builder;
    // Entry 7 is drawn on entry 3, which a later file defines.
    add(builder, "a.txt",
        "# two tiles, then one on a base\n"
        "colour A 10\n"
        "colour B 20   # a comment\n"
        "tile 5 6\n" +
            rows("AB.............. BBBBBBBBBBBBBBBB") + "\ntile 7 on 3\n" +
            rows("A---------------"));
    add(builder, "b.txt", "colour C 30\ntile 3\n" + rows("CCCCCCCCCCCCCCC."));
    const tilesheet::Sheet sheet = builder.build();
    // A sheet is 256 bytes an entry, row by row: at(7, 1, 4) reads 7 * 256 + 4 * 16 + 1 = 1857.
    auto at = [&](int tile, int x, int y) { return int{sheet[tile * 256 + y * 16 + x]}; };
    EXPECT_EQ(at(5, 0, 0), 10);
    EXPECT_EQ(at(5, 1, 15), 20);
    EXPECT_EQ(at(5, 2, 7), 255);
    EXPECT_EQ(at(6, 15, 15), 20);
    // Entry 7 over entry 3: column 0 is its own 'A' (10), column 1 is '-' over 'C' (30), and
    // column 15 is '-' over '.' (255).
    EXPECT_EQ(at(7, 0, 4), 10);
    EXPECT_EQ(at(7, 1, 4), 30);
    EXPECT_EQ(at(7, 15, 4), 255) << "a transparent base pixel stays transparent";
    EXPECT_EQ(at(0, 0, 0), 255) << "an entry nobody defines";
    EXPECT_EQ(at(255, 15, 15), 255);
    EXPECT_EQ(builder.origin(7), "a.txt:22");
    EXPECT_EQ(builder.origin(3), "b.txt:2");
    EXPECT_EQ(builder.origin(4), "");
}

TEST(TileSource, FaultsNameTheFileAndLine) {
    struct Case {
        const char* what;
        std::string text;
        std::string message;  // the start of the error text
    };
    const std::string full = rows("AAAAAAAAAAAAAAAA");
    // The line in each message is counted from the case's text, so adding a line to a text moves
    // it. The loop case checks the file name alone.
    const Case cases[] = {
        {"unknown directive", "colour A 1\nbrush 4\n", "t.txt:2: expected 'colour', 'tile'"},
        {"colour 255", "colour A 255\n", "t.txt:1: a colour index must be a number from 0 to 254"},
        {"'.' as a colour", "colour . 3\n", "t.txt:1: '.' has a fixed meaning"},
        {"colour twice", "colour A 1\ncolour A 2\n", "t.txt:2: 'A' is already in"},
        {"entry out of range", "tile 256\n", "t.txt:1: a sheet entry must be a number"},
        {"no entry", "tile on 4\n", "t.txt:1: a tile line names at least one"},
        {"unknown character",
         "colour A 1\ntile 1\n" + rows("AAAAAAAAAAAAAAAA", 3) + "AAAAAAAZAAAAAAAA\n",
         "t.txt:6: 'Z' is not in this file's legend"},
        {"short row", "colour A 1\ntile 1\nAAAA\n", "t.txt:3: a picture row of 1 tile(s) is 16"},
        {"pictures not one space apart",
         "colour A 1\ntile 1 2\n" + rows(std::string(16, 'A') + "A" + std::string(16, 'A')),
         "t.txt:3: pictures side by side are one space apart"},
        {"picture cut short", "colour A 1\ntile 1\n" + rows("AAAAAAAAAAAAAAAA", 5),
         "t.txt:7: the picture that starts at t.txt:2 has 5 of its 16 rows"},
        {"'-' without a base", "tile 1\n" + rows("----------------"),
         "t.txt:2: '-' keeps the base pixel"},
        {"entry twice", "colour A 1\ntile 9\n" + full + "tile 9\n" + full,
         "t.txt:19: entry 9 is already defined at t.txt:2"},
        {"undefined base", "colour A 1\ntile 9 on 8\n" + full, "t.txt:2: base entry 8 is not"},
        {"bases in a loop", "colour A 1\ntile 1 on 2\n" + full + "tile 2 on 1\n" + full, "t.txt:"},
    };
    for (const Case& c : cases) {
        // All cases share one file name and reuse entries, so each needs an empty builder.
        SheetBuilder builder;
        try {
            add(builder, "t.txt", c.text);
            // Both steps are inside the try: a fault may show while a source is read or, as with
            // bases, when the sheet is built.
            builder.build();
            ADD_FAILURE() << c.what << ": no error";
        } catch (const tilesheet::SourceError& error) {
            // `rfind` from position 0 can match only at the start, which makes this a prefix test.
            EXPECT_EQ(std::string(error.what()).rfind(c.message, 0), 0u)
                << c.what << ": " << error.what();
        }
    }
}

// The clash has to surface while the second file is added, as `build` isn't called here. The blank
// line counts too, hence second.txt:3.
TEST(TileSource, AnEntryDefinedInTwoFilesNamesTheFirst) {
    SheetBuilder builder;
    add(builder, "first.txt", "colour A 1\ntile 40\n" + rows("AAAAAAAAAAAAAAAA"));
    try {
        add(builder, "second.txt", "colour A 1\n\ntile 40\n" + rows("AAAAAAAAAAAAAAAA"));
        ADD_FAILURE() << "no error";
    } catch (const tilesheet::SourceError& error) {
        EXPECT_STREQ(error.what(), "second.txt:3: entry 40 is already defined at first.txt:2");
    }
}

}  // namespace
