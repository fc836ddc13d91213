// The whole program with the machine's wide string moves and with the byte loop they stand for
// (MRVOSK_STRING_MOVES=bytes): the same key scripts must give the same standard output, trace
// and WAV byte for byte, and the same shots at many retraces. The scripts walk and scroll in
// every direction, clear a level with its fade, get caught, and press keys on nearly every
// retrace, so keyboard interrupts land inside the moves.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "program_runner.h"

namespace host_test {
namespace {

namespace fs = std::filesystem;

struct Outputs {
    std::string out, trace, wav;
    std::vector<std::string> shots;
};

struct Script {
    std::string name;
    std::string keys;
    std::string args;  // besides the outputs
    int last_retrace;  // shots are taken up to here
};

Outputs play(const Script& script, const std::string& moves) {
    const std::string tag = "moves_" + script.name + "_" + moves;
    const std::string keys = write_output_file(tag + ".keys", script.keys);
    std::string args = "--headless " + script.args + " --keys '" + keys + "' --trace '" +
                       output_path(tag + ".jsonl") + "' --wav '" + output_path(tag + ".wav") + "'";
    std::vector<std::string> shot_paths;
    for (int retrace = 25; retrace <= script.last_retrace; retrace += 23) {
        shot_paths.push_back(output_path(tag + "_" + std::to_string(retrace) + ".png"));
        args += " --shot " + std::to_string(retrace) + ":'" + shot_paths.back() + "'";
    }
    const ProgramResult r = run_mrvosk(args, tag, "MRVOSK_STRING_MOVES=" + moves);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    Outputs outputs{
        r.out, read_file(output_path(tag + ".jsonl")), read_file(output_path(tag + ".wav")), {}};
    for (const std::string& path : shot_paths) outputs.shots.push_back(read_file(path));
    return outputs;
}

std::string golden_keys(const std::string& name) {
    return read_file((fs::path(VOSK_TEST_DATA) / "golden" / (name + ".keys")).string());
}

// The level-clear start of the exit_clear run (ghost mode, south to the exit, the next level),
// then a key change on nearly every retrace: walking in all four directions with and without
// Left Shift, a look key tapped every other retrace, the sound keys now and then.
std::string dense_keys() {
    std::ostringstream keys;
    keys << "20 down Space\n23 up Space\n60 down N\n63 up N\n70 down LShift\n70 down S\n"
            "260 up S\n260 up LShift\n330 down Space\n333 up Space\n";
    const char* walk[] = {"D", "S", "A", "W"};
    const char* look[] = {"Right", "Down", "Left", "Up"};
    int phase = 0;
    for (int t = 340; t < 1900; t += 60, ++phase) {
        const bool shift = phase % 2 == 1;
        if (shift) keys << t << " down LShift\n";
        keys << t << " down " << walk[phase % 4] << "\n";
        for (int k = 1; k < 58; k += 2) {
            keys << t + k << " down " << look[(phase + k / 8) % 4] << "\n";
            keys << t + k + 1 << " up " << look[(phase + k / 8) % 4] << "\n";
        }
        if (phase % 3 == 0)
            keys << t + 30 << " down " << 1 + phase % 5 << "\n"
                 << t + 31 << " up " << 1 + phase % 5 << "\n";
        keys << t + 59 << " up " << walk[phase % 4] << "\n";
        if (shift) keys << t + 59 << " up LShift\n";
    }
    keys << "1920 down Esc\n1923 up Esc\n";
    return keys.str();
}

TEST(StringMoves, TheProgramGivesTheSameOutputsWithTheByteLoop) {
    const Script scripts[] = {
        {"walk_and_pan", golden_keys("walk_and_pan"), "--time 1000", 433},
        {"exit_clear", golden_keys("exit_clear"), "--time 1228", 373},
        {"caught", golden_keys("caught"), "--time 1023", 134},
        {"dense", dense_keys(), "--time 1228", 1923},
    };
    for (const Script& script : scripts) {
        SCOPED_TRACE(script.name);
        const Outputs wide = play(script, "wide");
        const Outputs bytes = play(script, "bytes");
        EXPECT_FALSE(wide.trace.empty());
        EXPECT_EQ(wide.out, bytes.out);
        EXPECT_TRUE(wide.trace == bytes.trace) << "the traces differ";
        EXPECT_TRUE(wide.wav == bytes.wav) << "the WAVs differ";
        ASSERT_EQ(wide.shots.size(), bytes.shots.size());
        for (std::size_t i = 0; i < wide.shots.size(); ++i) {
            EXPECT_FALSE(wide.shots[i].empty());
            EXPECT_TRUE(wide.shots[i] == bytes.shots[i]) << "shot at retrace " << 25 + 23 * i;
        }
    }
}

TEST(StringMoves, AnUnknownChoiceIsOneErrorLine) {
    const ProgramResult r = run_mrvosk("--headless", "moves_unknown", "MRVOSK_STRING_MOVES=fast");
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.err, "mrvosk: MRVOSK_STRING_MOVES: expected 'wide' or 'bytes', got 'fast'\n");
    EXPECT_EQ(r.out, "");
}

}  // namespace
}  // namespace host_test
