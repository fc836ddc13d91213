// What no state file, however made, may do to the program: hang it (a state far in the future,
// a file that never ends, a FIFO nobody writes), take its memory, or cost the player an older
// file when a save fails. Each case is one line naming the file and its exit code, given before
// the game runs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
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

std::string in_folder(const std::string& name) {
    return output_path(name);
}

const Bytes& state_in_play() {
    static const Bytes bytes = [] {
        const std::string keys = write_output_file("walk.keys", kWalk);
        const std::string path = in_folder("at400.state");
        const ProgramResult r = run_mrvosk(
            "--headless --time 1000 --keys '" + keys + "' --save-state 400:'" + path + "'", "save");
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
    write_output_file(name, std::string(bytes.begin(), bytes.end()));
    return name;
}

// What a run cost: the wall's seconds, and the processor's, its own and its children's. A load
// refused up front costs a fraction of a second of processor time where the replay it refuses
// would cost minutes, however loaded the machine; the wall, which a loaded machine stretches
// many times over, only has to tell a run that ended from one that waited.
struct Timed {
    ProgramResult result;
    double seconds;
    double processor_seconds;
};

constexpr double kRefusedUpFront = 5.0;  // processor seconds
constexpr double kEnded = 60.0;          // seconds on the wall

double children_processor_seconds() {
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Runs in the case's folder (as every run does), so that the messages show the short names the
// cases give.
Timed timed_run(const std::string& args, const std::string& tag, const std::string& env = "",
                const std::string& streams = kCapturedStreams) {
    const auto start = std::chrono::steady_clock::now();
    const double processor_before = children_processor_seconds();
    ProgramResult result = run_mrvosk(args, tag, env, streams);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return {std::move(result), took.count(), children_processor_seconds() - processor_before};
}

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
        const Timed run = timed_run(c.args, "load", "", c.streams);
        EXPECT_EQ(run.result.exit_code, c.exit_code) << c.what;
        EXPECT_EQ(run.result.err, "mrvosk: " + c.message + "\n") << c.what;
        EXPECT_EQ(run.result.out, "") << c.what;
        EXPECT_LT(run.processor_seconds, kRefusedUpFront) << c.what;
        EXPECT_LT(run.seconds, kEnded) << c.what;
    }
    fs::remove(in_folder(sparse));
}

// In a window (or the page) the replay would freeze the picture: a state whose replay takes more
// than a moment is refused before the window opens.
TEST(StateBounds, AWindowRefusesALoadThatWouldFreezeIt) {
    if (!kProgramHasWindow) GTEST_SKIP() << kNoWindowSupport;
    const std::string far = far_state("far_window.state", 500'000);
    const Timed run = timed_run("--load-state '" + far + "'", "window",
                                "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy");
    EXPECT_EQ(run.result.exit_code, 2);
    EXPECT_EQ(run.result.err.rfind("mrvosk: cannot load state '" + far + "': its replay of ", 0),
              0u)
        << run.result.err;
    EXPECT_NE(run.result.err.find("is longer than a load may take (65536)"), std::string::npos)
        << run.result.err;
    EXPECT_LT(run.processor_seconds, kRefusedUpFront);
    EXPECT_LT(run.seconds, kEnded);
}

// The facts of /proc/PID/status a signal's timing needs: whether the process has its handler for
// `signal` in place, and whether it sleeps (in a call that waits, rather than on its way there).
struct Readiness {
    bool catches = false;
    bool asleep = false;
};

Readiness readiness(pid_t pid, int signal) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    Readiness ready;
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("State:", 0) == 0) {
            ready.asleep = line.find("(sleeping)") != std::string::npos;
        } else if (line.rfind("SigCgt:", 0) == 0) {
            const std::uint64_t caught = std::stoull(line.substr(7), nullptr, 16);
            ready.catches = (caught >> (signal - 1) & 1) != 0;
        }
    }
    return ready;
}

struct Signalled {
    ProgramResult result;
    bool was_ready;  // the handler was in place (and the wait begun) before the signal
    double seconds;  // from the signal to the end
};

// Runs mrvosk in the case's folder with `args`, sends it `signal` once its handler is in place
// and, for a case that `waits`, once it sleeps in that wait (a second after the handler for one
// that runs), and waits for its end; one that has not ended a minute on is killed. (A shell's
// background job would start with SIGINT ignored.)
Signalled run_and_signal(const std::vector<std::string>& args, int signal, bool waits) {
    using Clock = std::chrono::steady_clock;
    const std::string folder = case_output_folder();
    const std::string err = folder + "/signal.stderr";
    const pid_t child = ::fork();
    if (child == 0) {
        ::signal(SIGINT, SIG_DFL);
        ::signal(SIGTERM, SIG_DFL);
        if (::chdir(folder.c_str()) != 0) ::_exit(120);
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
    bool ready = false;
    for (const auto give_up = Clock::now() + std::chrono::seconds(60);
         !ready && Clock::now() < give_up;) {
        const Readiness now = readiness(child, signal);
        ready = now.catches && (now.asleep || !waits);
        if (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (ready && !waits) std::this_thread::sleep_for(std::chrono::seconds(1));
    const auto signalled = Clock::now();
    ::kill(child, signal);
    int status = 0;
    for (const auto give_up = signalled + std::chrono::duration<double>(kEnded);
         ::waitpid(child, &status, WNOHANG) == 0;) {
        if (Clock::now() > give_up) ::kill(child, SIGKILL);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const std::chrono::duration<double> took = Clock::now() - signalled;
    return {
        {WIFEXITED(status) ? WEXITSTATUS(status) : -1, "", read_file(err)}, ready, took.count()};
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
        bool waits;
        std::string message_start;
    };
    const std::vector<Case> cases = {
        {"a state FIFO without a writer",
         {"--headless", "--load-state", fifo},
         SIGINT,
         true,
         "mrvosk: stopped by SIGINT at retrace 0; every output is complete\n"},
        {"a key script FIFO without a writer",
         {"--headless", "--keys", fifo},
         SIGTERM,
         true,
         "mrvosk: stopped by SIGTERM at retrace 0; every output is complete\n"},
        {"a replay toward the last retrace",
         {"--headless", "--max-retraces", "281474976710656", "--load-state", endless},
         SIGINT,
         false,
         "mrvosk: stopped by SIGINT at retrace "},
    };
    for (const Case& c : cases) {
        const Signalled run = run_and_signal(c.args, c.signal, c.waits);
        EXPECT_TRUE(run.was_ready) << c.what << ": not waiting with its handler a minute on";
        EXPECT_EQ(run.result.exit_code, 128 + c.signal) << c.what << ": " << run.result.err;
        EXPECT_EQ(run.result.err.rfind(c.message_start, 0), 0u) << c.what << ": " << run.result.err;
        EXPECT_EQ(run.result.err.find('\n'), run.result.err.size() - 1) << run.result.err;
        EXPECT_LT(run.seconds, kEnded) << c.what;
    }
}

// A file written whole that cannot be (a full disk: here a file size limit far below it) fails in
// one line naming the file, and leaves the older file byte for byte and nothing beside it: a
// state and a shot, over an older file and as a new one.
TEST(StateBounds, AWriteOnAFullDiskKeepsTheOlderFile) {
    write_output_file("full.keys", kWalk);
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
        if (c.existed) write_output_file("full/x", old_contents);
        const Timed run = timed_run("--headless --time 1000 --keys full.keys " + c.option, "full",
                                    "ulimit -f 4;");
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
