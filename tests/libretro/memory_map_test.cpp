// The game's variables as the frontend's memory block: the places docs/memory-map.md gives are
// where the block keeps them. After a change to a state list,
//
//     VOSK_REGENERATE_DOCS=1 build/test/tests/libretro_unit_tests --gtest_filter='MemoryMap*'
//
// writes the new tables into the document; review the diff in git.
#include "host/libretro/memory_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/state/game_variables.h"

namespace host::libretro {
namespace {

const std::string kDocument = std::string(VOSK_SOURCE_DIR) + "/docs/memory-map.md";
const std::string kBegin = "<!-- made from the code: memory map -->\n";
const std::string kEnd = "<!-- end of what the code makes -->\n";

TEST(MemoryMap, TheDocumentHoldsTheTablesTheListsMake) {
    std::ifstream in(kDocument, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    std::string document = text.str();
    const std::size_t begin = document.find(kBegin);
    ASSERT_NE(begin, std::string::npos) << kDocument << " has no " << kBegin;
    const std::size_t from = begin + kBegin.size();
    const std::size_t end = document.find(kEnd, from);
    ASSERT_NE(end, std::string::npos);
    if (std::getenv("VOSK_REGENERATE_DOCS") != nullptr) {
        document.replace(from, end - from, memory_map_tables());
        const std::string temporary = kDocument + ".new";
        std::ofstream(temporary, std::ios::binary) << document;
        std::filesystem::rename(temporary, kDocument);
    } else {
        EXPECT_EQ(document.substr(from, end - from), memory_map_tables())
            << "docs/memory-map.md is not what the lists make (VOSK_REGENERATE_DOCS=1)";
    }
}

// The places follow one another without a gap and end where the variables' bytes end.
TEST(MemoryMap, ThePlacesCoverTheBlock) {
    const std::vector<VariablePlace> places = variable_places();
    ASSERT_FALSE(places.empty());
    std::size_t next = 0;
    for (const VariablePlace& place : places) {
        EXPECT_EQ(place.offset, next) << place.name;
        next = place.offset + place.size;
    }
    EXPECT_EQ(next, game_variables_now().size());
    MemoryMap map;
    EXPECT_EQ(map.bytes().size(), next);
    for (const RecordLayout& record : record_layouts()) {
        const auto holder = std::ranges::find_if(places, [&](const VariablePlace& place) {
            return place.type.starts_with(record.name);
        });
        ASSERT_NE(holder, places.end()) << record.name;
        std::size_t size = 0;
        for (const VariablePlace& field : record.fields) {
            EXPECT_EQ(field.offset, size) << record.name << "." << field.name;
            size += field.size;
        }
        EXPECT_EQ(holder->size % size, 0u) << record.name;
    }
}

}  // namespace
}  // namespace host::libretro
