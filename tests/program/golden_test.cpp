// Golden runs: every tests/data/golden/NAME.keys is played headless and its trace compared with
// NAME.trace.expected. A line "# args: ..." in the key script gives the run's other options
// (default: --time 1000).
//
// To accept new behaviour, regenerate the expectations and review the change in git:
//   VOSK_REGENERATE_GOLDEN=1 ctest -R GoldenRuns
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>

#include "program_runner.h"
#include "trace_diff.h"

namespace host_test {
namespace {

namespace fs = std::filesystem;

// The first line that starts with "# args:" wins. Dropping those 7 characters keeps the space
// after the colon, so "# args: --time 5" gives " --time 5"; the caller appends this straight to
// "--headless" and relies on that space.
std::string run_arguments(const std::string& script) {
    std::istringstream in(script);
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("# args:")) return line.substr(7);
    }
    return " --time 1000";
}

TEST(TraceDiff, NamesTheFirstDifferingRecordAndField) {
    const std::string pass =
        R"({"type":"pass","retrace":40,"camera_tile_x":31,"actors":[[1,2,3],[4,5,6]]})";
    const std::string level = R"({"type":"level","level_number":0,"map":"00aa11","actors":[]})";
    EXPECT_EQ(first_trace_difference(pass + "\n", pass + "\n"), std::nullopt);
    // Each actual record differs from the expected one in one place. Records and fields count from
    // 1, actors and tiles from 0: the map has two hex digits for a tile, so in "00aa11" the aa is
    // tile (1, 0), and the second number of an actor is its x.
    struct {
        std::string expected, actual, description;
    } cases[] = {
        {pass, R"({"type":"pass","retrace":40,"camera_tile_x":32,"actors":[[1,2,3],[4,5,6]]})",
         "record 1 (\"pass\", retrace 40): \"camera_tile_x\": expected 31, got 32"},
        {pass, R"({"type":"pass","retrace":40,"camera_tile_x":31,"actors":[[1,2,3],[4,7,6]]})",
         "record 1 (\"pass\", retrace 40): actors[1].x: expected 5, got 7"},
        {level, R"({"type":"level","level_number":0,"map":"00ab11","actors":[]})",
         "record 1 (\"level\", level 0): map tile (1, 0): expected 0xaa, got 0xab"},
        {pass, R"({"type":"pass","retrace":40,"fine_scroll_x":31})",
         "record 1 (\"pass\", retrace 40): field 3 expected \"camera_tile_x\", got "
         "\"fine_scroll_x\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(first_trace_difference(c.expected + "\n", c.actual + "\n"), c.description);
    }
    // The same difference behind a matching level record must be reported as record 2. replace()
    // swaps the 8 characters of "record 1" in the table entry itself, so the array is not const
    // and this has to follow the loop.
    EXPECT_EQ(
        first_trace_difference(level + "\n" + pass + "\n", level + "\n" + cases[0].actual + "\n"),
        cases[0].description.replace(0, 8, "record 2"));
    EXPECT_EQ(first_trace_difference(level + "\n" + pass + "\n", level + "\n"),
              "expected 2 records, got 1");
}

TEST(GoldenRuns, EveryCaseMatchesItsExpectation) {
    const fs::path dir = fs::path(VOSK_TEST_DATA) / "golden";
    // Only the variable's presence counts; even an empty value regenerates.
    const bool regenerate = std::getenv("VOSK_REGENERATE_GOLDEN") != nullptr;
    int cases = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().extension() != ".keys") continue;
        ++cases;
        const std::string name = entry.path().stem().string();
        SCOPED_TRACE(name);
        const std::string trace = output_path("golden_" + name + ".jsonl");
        const ProgramResult r =
            run_mrvosk("--headless" + run_arguments(read_file(entry.path())) + " --keys '" +
                           entry.path().string() + "' --trace '" + trace + "'",
                       "golden_" + name);
        // Comes before the regenerating branch, so a failed run cannot replace an expectation. It
        // ends the whole test, whereas a differing trace is only noted and the next case still
        // runs.
        ASSERT_EQ(r.exit_code, 0) << r.err;
        const fs::path expected_path = dir / (name + ".trace.expected");
        if (regenerate) {
            // Without overwrite_existing the copy would throw for a case that already has an
            // expectation.
            fs::copy_file(trace, expected_path, fs::copy_options::overwrite_existing);
            continue;
        }
        ASSERT_TRUE(fs::exists(expected_path))
            << "no " << expected_path << "; create it with VOSK_REGENERATE_GOLDEN=1";
        const auto difference = first_trace_difference(read_file(expected_path), read_file(trace));
        if (difference) ADD_FAILURE() << name << ": " << *difference;
    }
    if (cases == 0) GTEST_SKIP() << "no golden cases in " << dir;
}

// The bytes of a state file after the program version (the sections' sizes, the zlib stream and
// the checksum), which a new version number alone does not change, as their count and FNV-1a hash.
std::string state_bytes_line(std::uint64_t retrace, const std::string& file) {
    const std::size_t version_length = static_cast<unsigned char>(file.at(10));
    const std::string_view rest = std::string_view(file).substr(11 + version_length);
    std::uint64_t hash = 14695981039346656037ull;
    for (const char byte : rest)
        hash = (hash ^ static_cast<unsigned char>(byte)) * 1099511628211ull;
    std::ostringstream line;
    line << retrace << ' ' << rest.size() << ' ' << std::hex << hash << '\n';
    return line.str();
}

// A state is the same bytes from one build to the next unless the game or the format changes: the
// title screen (a power-on start point), the level screen and a level in play of walk_and_pan.
TEST(GoldenRuns, StatesKeepTheirBytes) {
    const fs::path dir = fs::path(VOSK_TEST_DATA) / "golden";
    const fs::path expected_path = dir / "walk_and_pan.states.expected";
    std::string arguments =
        "--headless --time 1000 --keys '" + (dir / "walk_and_pan.keys").string() + "'";
    const std::uint64_t retraces[] = {10, 60, 400};
    for (const std::uint64_t retrace : retraces) {
        arguments += " --save-state " + std::to_string(retrace) + ":'" +
                     output_path("golden_state_" + std::to_string(retrace) + ".state") + "'";
    }
    const ProgramResult r = run_mrvosk(arguments, "golden_states");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    std::string lines = "# retrace, bytes after the program version, their FNV-1a hash\n";
    for (const std::uint64_t retrace : retraces) {
        lines += state_bytes_line(
            retrace, read_file(output_path("golden_state_" + std::to_string(retrace) + ".state")));
    }
    if (std::getenv("VOSK_REGENERATE_GOLDEN") != nullptr) {
        std::ofstream(expected_path, std::ios::binary | std::ios::trunc) << lines;
        return;
    }
    ASSERT_TRUE(fs::exists(expected_path))
        << "no " << expected_path << "; create it with VOSK_REGENERATE_GOLDEN=1";
    EXPECT_EQ(lines, read_file(expected_path.string()));
}

}  // namespace
}  // namespace host_test
