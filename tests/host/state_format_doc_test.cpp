// docs/state-format.md gives each device section's fields, and the game variables whose values a
// state is checked against, as tables made from the code's own lists: the devices' field lists and
// the range column of the game's state lists. The document holds exactly those tables, so what it
// says is written and checked is what the code writes and checks (the state tests prove that the
// lists' values are refused past their ends). After a change to a list,
//
//     VOSK_REGENERATE_DOCS=1 build/test/tests/host_tests --gtest_filter='StateFormatDocument*'
//
// writes the new tables into the document; review the diff in git.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "host/state/format_tables.h"

namespace host {
namespace {

const std::string kDocument = std::string(VOSK_TEST_DATA) + "/../../docs/state-format.md";

std::string begin_marker(const std::string& name) {
    return "<!-- made from the code: " + name + " -->\n";
}
const std::string kEndMarker = "<!-- end of what the code makes -->\n";

std::string read_document() {
    std::ifstream in(kDocument, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Where a table's text lies in the document, between its markers.
struct Place {
    std::size_t begin = std::string::npos;
    std::size_t end = std::string::npos;
};

Place place_of(const std::string& document, const std::string& name) {
    Place place;
    const std::size_t marker = document.find(begin_marker(name));
    if (marker == std::string::npos) return place;
    place.begin = marker + begin_marker(name).size();
    place.end = document.find(kEndMarker, place.begin);
    return place;
}

void write_document(const std::string& text) {
    const std::string temporary = kDocument + ".new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        ASSERT_TRUE(out.flush()) << "cannot write " << temporary;
    }
    std::filesystem::rename(temporary, kDocument);
}

TEST(StateFormatDocument, HoldsTheTablesTheListsMake) {
    std::string document = read_document();
    ASSERT_FALSE(document.empty()) << "cannot read " << kDocument;
    const bool regenerate = std::getenv("VOSK_REGENERATE_DOCS") != nullptr;
    for (const FormatTable& table : state_format_tables()) {
        SCOPED_TRACE(table.name);
        const Place place = place_of(document, table.name);
        ASSERT_NE(place.begin, std::string::npos)
            << "the document has no " << begin_marker(table.name);
        ASSERT_NE(place.end, std::string::npos) << "its table has no " << kEndMarker;
        if (regenerate) {
            document.replace(place.begin, place.end - place.begin, table.markdown);
        } else {
            EXPECT_EQ(document.substr(place.begin, place.end - place.begin), table.markdown)
                << "docs/state-format.md is not what the lists make (VOSK_REGENERATE_DOCS=1)";
        }
    }
    if (regenerate) write_document(document);
}

}  // namespace
}  // namespace host
