// Every host key the tables hold is named where a player looks for it: the README's key lists,
// the page's key panel, the manual, and (for the page's own keys) the page's script that acts on
// them. --help is made from the same tables.
#include "host/player/key_help.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>

namespace host {
namespace {

std::string source_file(const std::string& name) {
    std::ifstream in(std::string(VOSK_TEST_DATA) + "/../../" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// From the line that starts with `first` up to the next header of the same depth after the one
// that starts with `last`.
std::string section(const std::string& text, const std::string& first, const std::string& last) {
    const std::size_t begin = text.find(first);
    const std::size_t last_header = text.find(last, begin);
    if (begin == std::string::npos || last_header == std::string::npos) return {};
    const std::size_t end = text.find("\n## ", last_header + 1);
    return text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

std::string escaped(std::string_view key) {
    return std::regex_replace(std::string(key), std::regex(R"([.^$|()\[\]{}*+?\\-])"), R"(\$&)");
}

// A key stands as a word of its own; a one-character key ([, -) only in backquotes.
bool readme_names(const std::string& text, std::string_view key) {
    const std::string pattern =
        key.size() == 1 ? "`" + escaped(key) + "`" : "(^|[^\\w+])" + escaped(key) + "($|[^\\w+])";
    return std::regex_search(text, std::regex(pattern));
}

bool page_names(const std::string& html, std::string_view key) {
    return html.find("<kbd>" + std::string(key) + "</kbd>") != std::string::npos;
}

bool manual_names(const std::string& manual, std::string_view key) {
    const std::string plain = std::regex_replace(manual, std::regex(R"(\\-)"), "-");
    const std::regex bold_line("(^|\n)\\.BR? ([^\n]*)");
    for (std::sregex_iterator line(plain.begin(), plain.end(), bold_line), end; line != end;
         ++line) {
        const std::string words = " " + (*line)[2].str() + " ";
        if (std::regex_search(words, std::regex("[ ,]" + escaped(key) + "[ ,]"))) return true;
    }
    return false;
}

// The first and the last key of each line: a document may write a run of keys as F5-F8.
std::vector<std::string_view> named_keys(std::span<const FrontEndKey> own_keys) {
    std::vector<std::string_view> keys;
    for (const KeyHelpLine& line : key_help(own_keys)) {
        keys.push_back(line.keys.front());
        if (line.keys.size() > 1) keys.push_back(line.keys.back());
    }
    return keys;
}

TEST(HostKeyHelp, EveryKeyHasItsHelpAndEveryDocumentNamesIt) {
    const std::string readme =
        section(source_file("README.md"), "## Keys", "## Time in your hands");
    const std::string manual = source_file("packaging/mrvosk.6.in");
    const std::string page = source_file("host/web/index.html");
    ASSERT_FALSE(readme.empty()) << "README.md: no '## Keys' ... '## Time in your hands' section";
    ASSERT_FALSE(manual.empty());
    ASSERT_FALSE(page.empty());
    for (std::string_view key : named_keys(window_keys())) {
        EXPECT_TRUE(readme_names(readme, key)) << "README.md's key lists do not name " << key;
        EXPECT_TRUE(manual_names(manual, key)) << "the manual does not name " << key;
    }
    for (std::string_view key : named_keys(page_keys())) {
        EXPECT_TRUE(page_names(page, key)) << "the page's key panel does not name " << key;
    }
}

TEST(HostKeyHelp, EveryTimelineKeyIsInTheHelpAndThePageActsOnItsOwnKeys) {
    for (const HostKey& key : host_keys())
        EXPECT_FALSE(key.help.empty()) << key.name << " has no help";
    const std::string help = window_key_help_text();
    for (std::string_view key : named_keys(window_keys())) {
        EXPECT_NE(help.find(key), std::string::npos) << key;
    }
    // The page acts on its own keys by the browser's key code, which for these is the name.
    const std::string script = source_file("host/web/page/keys.js");
    for (const FrontEndKey& key : page_keys()) {
        const std::string_view code =
            key.with_alt ? key.name.substr(key.name.find('+') + 1) : key.name;
        EXPECT_NE(script.find("'" + std::string(code) + "'"), std::string::npos)
            << "host/web/page/keys.js does not act on " << key.name;
    }
}

}  // namespace
}  // namespace host
