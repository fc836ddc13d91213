// What no state file, however made, may do to the program: hang it (a state far in the future,
// a file that never ends, a FIFO nobody writes), take its memory, or cost the player an older
// file when a save fails. Each case is one line naming the file, its exit code and an end well
// within a few seconds.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "host/state/saved_state.h"
#include "program_runner.h"

namespace host_test {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Dismisses the title and the level screen and walks: the state at 400 is in play.
const char kWalk[] =
    "150 down Space\n153 up Space\n300 down Space\n303 up Space\n"
    "330 down D\n390 up D\n900 down Esc\n903 up Esc\n";

// Each case has a folder of its own: ctest runs the cases side by side, and two of them writing
// one key script or one stderr file would read each other's half-written files.
std::string relative_folder() {
    return std::string("state_bounds/") +
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
}

std::string folder() {
    const std::string path = output_path(relative_folder());
    fs::create_directories(path);
    return path;
}

std::string in_folder(const std::string& name) {
    return folder() + "/" + name;
}

std::string write_in_folder(const std::string& name, const std::string& contents) {
    folder();
    return write_output_file(relative_folder() + "/" + name, contents);
}

// The tag run_mrvosk names its captured streams by, inside the case's folder.
std::string tag(const std::string& what) {
    folder();
    return relative_folder() + "/" + what;
}

const Bytes& state_in_play() {
    static const Bytes bytes = [] {
        const std::string keys = write_in_folder("walk.keys", kWalk);
        const std::string path = in_folder("at400.state");
        const ProgramResult r = run_mrvosk(
            "--headless --time 1000 --keys '" + keys + "' --save-state 400:'" + path + "'",
            tag("save"));
        EXPECT_EQ(r.exit_code, 0) << r.err;
        const std::string text = read_file(path);
        return Bytes(text.begin(), text.end());
    }();
    return bytes;
}

// The state in play, said to stand at `retrace`: a valid file (the checksum is right) whose
// replay runs from its start point to there.
std::string far_state(const std::string& name, std::uint64_t retrace) {
    host::SavedState state = host::decode_state(state_in_play());
    state.retrace = retrace;
    const Bytes bytes = host::encode_state(state);
    write_in_folder(name, std::string(bytes.begin(), bytes.end()));
    return name;
}

struct Timed {
    ProgramResult result;
    double seconds;
};

// Runs in the cases' folder, so that the messages show the short names the cases give.
Timed timed_run(const std::string& args, const std::string& tag, const std::string& env = "",
                const std::string& streams = kCapturedStreams) {
    const auto start = std::chrono::steady_clock::now();
    ProgramResult result = run_mrvosk(args, tag, "cd '" + folder() + "'; " + env, streams);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return {std::move(result), took.count()};
}

constexpr double kPrompt = 5.0;  // seconds

// Every load that would replay for ever, or read for ever, is refused before the game runs.
TEST(StateBounds, LoadsThatWouldNeverEndAreRefusedUpFront) {
    const std::string far = far_state("far.state", 5'000'000);
    const std::string farthest = far_state("farthest.state", (std::uint64_t{1} << 48) - 1);
    const std::string near = far_state("near.state", 100'000);
    const std::string sparse = "huge.state";
    {
        std::ofstream(in_folder(sparse)).close();
        fs::resize_file(in_folder(sparse), std::uintmax_t{3} << 30);
    }
    const std::string fed = "fed.fifo";
    fs::remove(in_folder(fed));
    ASSERT_EQ(::mkfifo(in_folder(fed).c_str(), 0600), 0);
    struct Case {
        std::string what, args, message;
        int exit_code;
        std::string streams = kCapturedStreams;
    };
    const std::string limit = "at or past the run's limit of ";
    const std::vector<Case> cases = {
        {"far in the future", "--headless --load-state '" + far + "'",
         "cannot load state '" + far + "': it stands at retrace 5000000, " + limit +
             "1000000 retraces (--max-retraces)",
         2},
        {"at the last retrace a state may name", "--headless --load-state '" + farthest + "'",
         "cannot load state '" + farthest + "': it stands at retrace 281474976710655, " + limit +
             "1000000 retraces (--max-retraces)",
         2},
        {"past a limit of the command line",
         "--headless --max-retraces 100000 --load-state '" + near + "'",
         "cannot load state '" + near + "': it stands at retrace 100000, " + limit +
             "100000 retraces (--max-retraces)",
         2},
        {"an endless device", "--headless --load-state /dev/zero",
         "cannot load state '/dev/zero': larger than any state", 2},
        {"a huge sparse file", "--headless --load-state '" + sparse + "'",
         "cannot load state '" + sparse + "': larger than any state", 2},
        {"a FIFO that keeps coming", "--headless --load-state '" + fed + "'",
         "cannot load state '" + fed + "': larger than any state", 2,
         ">{out} 2>{err} </dev/null & p=$!; head -c 40000000 /dev/urandom >'" + fed +
             "' 2>/dev/null; wait $p"},
    };
    for (const Case& c : cases) {
        const Timed run = timed_run(c.args, tag("load"), "", c.streams);
        EXPECT_EQ(run.result.exit_code, c.exit_code) << c.what;
        EXPECT_EQ(run.result.err, "mrvosk: " + c.message + "\n") << c.what;
        EXPECT_EQ(run.result.out, "") << c.what;
        EXPECT_LT(run.seconds, kPrompt) << c.what;
    }
    fs::remove(in_folder(sparse));
}

// In a window (or the page) the replay would freeze the picture: a state whose replay takes more
// than a moment is refused before the window opens.
TEST(StateBounds, AWindowRefusesALoadThatWouldFreezeIt) {
    if (!kProgramHasWindow) GTEST_SKIP() << kNoWindowSupport;
    const std::string far = far_state("far_window.state", 500'000);
    const Timed run = timed_run("--load-state '" + far + "'", tag("window"),
                                "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy");
    EXPECT_EQ(run.result.exit_code, 2);
    EXPECT_EQ(run.result.err.rfind("mrvosk: cannot load state '" + far + "': its replay of ", 0),
              0u)
        << run.result.err;
    EXPECT_NE(run.result.err.find("is longer than a load may take (65536)"), std::string::npos)
        << run.result.err;
    EXPECT_LT(run.seconds, kPrompt);
}

// Runs mrvosk in the cases' folder with `args`, sends it `signal` after a second and waits for
// its end. (A shell's background job would start with SIGINT ignored.)
Timed run_and_signal(const std::vector<std::string>& args, int signal) {
    const auto start = std::chrono::steady_clock::now();
    const std::string err = output_path(tag("signal") + ".stderr");
    const pid_t child = ::fork();
    if (child == 0) {
        ::signal(SIGINT, SIG_DFL);
        ::signal(SIGTERM, SIG_DFL);
        if (::chdir(folder().c_str()) != 0) ::_exit(120);
        const int err_fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int null_fd = ::open("/dev/null", O_RDWR);
        ::dup2(null_fd, 0);
        ::dup2(null_fd, 1);
        ::dup2(err_fd, 2);
        std::vector<char*> argv = {const_cast<char*>(VOSK_MRVOSK)};
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        ::execv(VOSK_MRVOSK, argv.data());
        ::_exit(121);
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));
    ::kill(child, signal);
    int status = 0;
    ::waitpid(child, &status, 0);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return {{WIFEXITED(status) ? WEXITSTATUS(status) : -1, "", read_file(err)}, took.count()};
}

// A wait for a state or a key script that never comes, and a replay the command line allowed to
// run for ever, each end with the usual line when a signal asks.
TEST(StateBounds, ASignalEndsAWaitOrAReplay) {
    const std::string fifo = "nobody.fifo";
    fs::remove(in_folder(fifo));
    ASSERT_EQ(::mkfifo(in_folder(fifo).c_str(), 0600), 0);
    const std::string endless = far_state("endless.state", (std::uint64_t{1} << 48) - 1);
    struct Case {
        std::string what;
        std::vector<std::string> args;
        int signal;
        std::string message_start;
    };
    const std::vector<Case> cases = {
        {"a state FIFO without a writer",
         {"--headless", "--load-state", fifo},
         SIGINT,
         "mrvosk: stopped by SIGINT at retrace 0; every output is complete\n"},
        {"a key script FIFO without a writer",
         {"--headless", "--keys", fifo},
         SIGTERM,
         "mrvosk: stopped by SIGTERM at retrace 0; every output is complete\n"},
        {"a replay toward the last retrace",
         {"--headless", "--max-retraces", "281474976710656", "--load-state", endless},
         SIGINT,
         "mrvosk: stopped by SIGINT at retrace "},
    };
    for (const Case& c : cases) {
        const Timed run = run_and_signal(c.args, c.signal);
        EXPECT_EQ(run.result.exit_code, 128 + c.signal) << c.what << ": " << run.result.err;
        EXPECT_EQ(run.result.err.rfind(c.message_start, 0), 0u) << c.what << ": " << run.result.err;
        EXPECT_EQ(run.result.err.find('\n'), run.result.err.size() - 1) << run.result.err;
        EXPECT_LT(run.seconds, 1 + kPrompt) << c.what;
    }
}

// A file written whole that cannot be (a full disk: here a file size limit far below it) fails in
// one line naming the file, and leaves the older file byte for byte and nothing beside it: a
// state and a shot, over an older file and as a new one.
TEST(StateBounds, AWriteOnAFullDiskKeepsTheOlderFile) {
    write_in_folder("full.keys", kWalk);
    const std::string old_contents = "the player's older file";
    struct Case {
        std::string what, option;
        bool existed;
    };
    const std::vector<Case> cases = {
        {"a state over an older one", "--save-state 400:full/x", true},
        {"a new state", "--save-state 400:full/x", false},
        {"a shot over an older one", "--shot 400:full/x", true},
        {"a new shot", "--shot 400:full/x", false},
    };
    for (const Case& c : cases) {
        const std::string dir = in_folder("full");
        fs::remove_all(dir);
        fs::create_directories(dir);
        if (c.existed) write_in_folder("full/x", old_contents);
        const Timed run = timed_run("--headless --time 1000 --keys full.keys " + c.option,
                                    tag("full"), "ulimit -f 4;");
        EXPECT_EQ(run.result.exit_code, 1) << c.what;
        EXPECT_EQ(run.result.err, "mrvosk: cannot write 'full/x': File too large\n") << c.what;
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(dir)) {
            left.push_back(entry.path().filename().string());
        }
        EXPECT_EQ(left, c.existed ? std::vector<std::string>{"x"} : std::vector<std::string>{})
            << c.what;
        if (c.existed) {
            EXPECT_EQ(read_file(dir + "/x"), old_contents) << c.what;
        }
    }
}

}  // namespace
}  // namespace host_test
