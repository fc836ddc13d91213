// Key to photon in the window: a real key event (XTEST) to the first picture in the window that
// shows it, read back from the X server's pixels (XShm) every half millisecond, for run-ahead
// 0 to 3 in one run; then the CPU the game takes walking with each.
//
//     window-key-to-photon [--presses N] [--walk SECONDS] [--rounds R] MRVOSK
//                                                    (on an X display, e.g. under Xvfb)
//
// Each game runs in a window of its own, with its own settings file, muted. It is taken past the
// title and the level screen into ghost mode and walked to the middle of the map; then Up and Down
// are pressed in turn, each at a random phase of the retrace while the picture stands still: a
// camera pan scrolls the whole maze, so the first picture where a quarter of two bands across the
// window differs is the key's. The key is let go of soon after, and the next comes well before
// the camera would glide back. Last, the player walks round a square (each side held 4 s, 16 s
// or --walk SECONDS) while the game's CPU time is taken from /proc. --rounds R measures run-ahead
// 0 to 3 in turn R times, so that each CPU share is set beside its neighbours' under the same
// load; the presses of all rounds are pooled.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <dirent.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <numeric>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "window-key-to-photon: %s\n", message.c_str());
    std::exit(1);
}

void sleep_for(double ms) {
    std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(ms));
}

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A band of the window's pixels, read through shared memory.
class Band {
  public:
    Band(Display* display, Window window, int x, int y, int width, int height)
        : display_(display), window_(window), x_(x), y_(y) {
        XWindowAttributes attributes;
        XGetWindowAttributes(display, window, &attributes);
        image_ = XShmCreateImage(display, attributes.visual, attributes.depth, ZPixmap, nullptr,
                                 &shm_, width, height);
        if (image_ == nullptr) fail("XShmCreateImage failed");
        shm_.shmid = shmget(IPC_PRIVATE, image_->bytes_per_line * height, IPC_CREAT | 0600);
        if (shm_.shmid < 0) fail("shmget failed");
        shm_.shmaddr = image_->data = static_cast<char*>(shmat(shm_.shmid, nullptr, 0));
        shm_.readOnly = False;
        if (!XShmAttach(display, &shm_)) fail("XShmAttach failed");
        XSync(display, False);
        shmctl(shm_.shmid, IPC_RMID, nullptr);  // gone once both sides let go
    }
    ~Band() {
        XShmDetach(display_, &shm_);
        XDestroyImage(image_);
        shmdt(shm_.shmaddr);
    }
    Band(const Band&) = delete;
    Band& operator=(const Band&) = delete;

    std::vector<std::uint32_t> grab() {
        if (!XShmGetImage(display_, window_, image_, x_, y_, AllPlanes))
            fail("XShmGetImage failed");
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(image_->width) * image_->height);
        for (int row = 0; row < image_->height; ++row) {
            std::memcpy(pixels.data() + static_cast<std::size_t>(row) * image_->width,
                        image_->data + static_cast<std::size_t>(row) * image_->bytes_per_line,
                        static_cast<std::size_t>(image_->width) * 4);
        }
        return pixels;
    }

  private:
    Display* display_;
    Window window_;
    int x_, y_;
    XImage* image_ = nullptr;
    XShmSegmentInfo shm_{};
};

double changed_share(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
    std::size_t changed = 0;
    for (std::size_t i = 0; i < a.size(); ++i) changed += (a[i] & 0xFFFFFF) != (b[i] & 0xFFFFFF);
    return static_cast<double>(changed) / static_cast<double>(a.size());
}

std::optional<long> window_pid(Display* display, Window window) {
    const Atom pid_atom = XInternAtom(display, "_NET_WM_PID", True);
    if (pid_atom == None) return std::nullopt;
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format,
                           &count, &after, &data) != Success ||
        data == nullptr) {
        return std::nullopt;
    }
    const long pid = count == 1 ? *reinterpret_cast<long*>(data) : -1;
    XFree(data);
    return pid;
}

Window find_window(Display* display, pid_t pid) {
    const auto start = Clock::now();
    while (ms_since(start) < 20000) {
        Window root, parent, *children = nullptr;
        unsigned count = 0;
        XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count);
        Window found = 0;
        for (unsigned i = 0; i < count && found == 0; ++i) {
            XWindowAttributes attributes;
            if (window_pid(display, children[i]) == pid &&
                XGetWindowAttributes(display, children[i], &attributes) &&
                attributes.map_state == IsViewable) {
                found = children[i];
            }
        }
        if (children != nullptr) XFree(children);
        if (found != 0) return found;
        sleep_for(50);
    }
    fail("the game's window did not appear");
}

// CPU time of every thread of the process, in nanoseconds, from the scheduler's own count.
double cpu_ns(pid_t pid) {
    double total = 0;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = opendir(tasks.c_str());
    if (dir == nullptr) return 0;
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        std::ifstream stat(tasks + "/" + entry->d_name + "/schedstat");
        double ns = 0;
        if (stat >> ns) total += ns;
    }
    closedir(dir);
    return total;
}

struct Game {
    pid_t pid = -1;
    Window window = 0;
};

Game start_game(Display* display, const std::string& program, int run_ahead,
                const std::string& config_home) {
    const pid_t pid = fork();
    if (pid < 0) fail("fork failed");
    if (pid == 0) {
        setenv("XDG_CONFIG_HOME", config_home.c_str(), 1);
        const std::string ahead = std::to_string(run_ahead);
        std::freopen("/dev/null", "w", stdout);
        execl(program.c_str(), program.c_str(), "--mute", "--time", "1000", "--run-ahead",
              ahead.c_str(), static_cast<char*>(nullptr));
        std::_Exit(127);
    }
    return {pid, find_window(display, pid)};
}

class Keys {
  public:
    explicit Keys(Display* display) : display_(display) {}
    void set(KeySym key, bool down) {
        XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, key), down ? True : False, 0);
        XFlush(display_);
    }
    void tap(KeySym key, double hold_ms = 120) {
        set(key, true);
        sleep_for(hold_ms);
        set(key, false);
    }
    void hold(std::initializer_list<KeySym> keys, double ms) {
        for (const KeySym key : keys) set(key, true);
        sleep_for(ms);
        for (const KeySym key : keys) set(key, false);
    }

  private:
    Display* display_;
};

struct Result {
    std::vector<double> latencies_ms;
    int missed = 0;
    std::vector<double> walking_cpu_shares;  // one a round
};

// Up and Down in turn, `presses` times.
void measure(Display* display, const std::string& program, int run_ahead, int presses,
             double walk_ms, std::mt19937& random, Result& result) {
    char folder[] = "/tmp/mrvosk-photon-XXXXXX";
    if (mkdtemp(folder) == nullptr) fail("mkdtemp failed");
    const Game game = start_game(display, program, run_ahead, folder);
    XWindowAttributes attributes;
    XGetWindowAttributes(display, game.window, &attributes);
    XSetInputFocus(display, game.window, RevertToParent, CurrentTime);
    XSync(display, False);
    Keys keys(display);

    sleep_for(2500);
    keys.tap(XK_space);  // the title
    sleep_for(1500);
    keys.tap(XK_space);                         // the level screen
    sleep_for(2500);                            // the camera's glide onto the player
    keys.tap(XK_n);                             // ghost mode
    keys.hold({XK_Shift_L, XK_a, XK_w}, 8000);  // into the map's corner
    keys.hold({XK_Shift_L, XK_d, XK_s}, 3500);  // and back to its middle
    sleep_for(1500);

    const int width = attributes.width, height = attributes.height;
    Band upper(display, game.window, 0, height * 3 / 10, width, 6);
    Band lower(display, game.window, 0, height * 7 / 10, width, 6);
    const auto grab = [&] {
        std::vector<std::uint32_t> pixels = upper.grab();
        const std::vector<std::uint32_t> more = lower.grab();
        pixels.insert(pixels.end(), more.begin(), more.end());
        return pixels;
    };
    constexpr double kPanShare = 0.25;
    std::uniform_real_distribution<double> phase(0.0, 1000.0 / 70.086);
    std::uniform_real_distribution<double> rest(120.0, 220.0);
    for (int press = 0; press < presses; ++press) {
        // The picture stands still (a wanderer may move, a pan does not) before the key.
        std::vector<std::uint32_t> before = grab();
        for (int tries = 0; tries < 100; ++tries) {
            sleep_for(40);
            std::vector<std::uint32_t> now = grab();
            const bool still = changed_share(before, now) < kPanShare;
            before = std::move(now);
            if (still) break;
        }
        sleep_for(phase(random));
        const KeySym key = press % 2 == 0 ? XK_Up : XK_Down;
        const auto pressed = Clock::now();
        keys.set(key, true);
        std::optional<double> latency;
        while (ms_since(pressed) < 1000) {
            if (changed_share(before, grab()) >= kPanShare) {
                latency = ms_since(pressed);
                break;
            }
            sleep_for(0.5);
        }
        sleep_for(40);
        keys.set(key, false);
        if (latency) {
            result.latencies_ms.push_back(*latency);
        } else {
            ++result.missed;
        }
        sleep_for(rest(random));
    }

    // Walking round a square, in ghost mode so no wall stops it, the camera scrolling after it.
    const double cpu_before = cpu_ns(game.pid);
    const auto walk_start = Clock::now();
    const KeySym square[] = {XK_d, XK_s, XK_a, XK_w};
    for (int side = 0; ms_since(walk_start) + 2000 < walk_ms; ++side) {
        keys.hold({square[side % 4]}, 4000);
    }
    result.walking_cpu_shares.push_back((cpu_ns(game.pid) - cpu_before) / 1e6 /
                                        ms_since(walk_start));

    keys.tap(XK_Escape);
    int status = 0;
    for (int waited = 0; waited < 100 && waitpid(game.pid, &status, WNOHANG) == 0; ++waited) {
        sleep_for(50);
    }
    if (waitpid(game.pid, &status, WNOHANG) == 0) {
        kill(game.pid, SIGTERM);
        waitpid(game.pid, &status, 0);
    }
    std::system(("rm -rf " + std::string(folder)).c_str());
}

double percentile(std::vector<double> values, double share) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const double at = share * static_cast<double>(values.size() - 1);
    const auto low = static_cast<std::size_t>(at);
    const std::size_t high = std::min(low + 1, values.size() - 1);
    return values[low] + (values[high] - values[low]) * (at - static_cast<double>(low));
}

}  // namespace

int main(int argc, char** argv) {
    int presses = 40;
    double walk_seconds = 16;
    int rounds = 1;
    std::string program;
    const char* const usage =
        "usage: window-key-to-photon [--presses N] [--walk SECONDS] [--rounds R] MRVOSK";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--presses" && i + 1 < argc) {
            presses = std::atoi(argv[++i]);
        } else if (arg == "--walk" && i + 1 < argc) {
            walk_seconds = std::atof(argv[++i]);
        } else if (arg == "--rounds" && i + 1 < argc) {
            rounds = std::atoi(argv[++i]);
        } else if (program.empty() && !arg.starts_with("-")) {
            program = arg;
        } else {
            fail(usage);
        }
    }
    if (program.empty() || presses < 1 || walk_seconds < 4 || rounds < 1) fail(usage);
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) fail("cannot open the display (run it under Xvfb)");
    int event_base, error_base, major, minor;
    if (!XTestQueryExtension(display, &event_base, &error_base, &major, &minor)) {
        fail("the display has no XTEST");
    }
    if (!XShmQueryExtension(display)) fail("the display has no MIT-SHM");

    std::mt19937 random(2027);
    std::map<int, Result> results;
    for (int round = 0; round < rounds; ++round) {
        for (int run_ahead = 0; run_ahead <= 3; ++run_ahead) {
            measure(display, program, run_ahead, presses, walk_seconds * 1000, random,
                    results[run_ahead]);
        }
    }
    std::printf(
        "key to photon in the window, %d presses each (ms): median, p10, p90; walking CPU\n",
        presses * rounds);
    for (const auto& [run_ahead, result] : results) {
        const auto& l = result.latencies_ms;
        const std::vector<double>& cpu = result.walking_cpu_shares;
        std::string each;
        for (const double share : cpu)
            each += (each.empty() ? "" : ", ") + std::to_string(100 * share).substr(0, 4);
        std::printf(
            "run-ahead %d: median %.1f, p10 %.1f, p90 %.1f (%zu presses, %d missed); "
            "walking %.2f %% of a core (%s)\n",
            run_ahead, percentile(l, 0.5), percentile(l, 0.1), percentile(l, 0.9), l.size(),
            result.missed, 100 * std::accumulate(cpu.begin(), cpu.end(), 0.0) / cpu.size(),
            each.c_str());
    }
    XCloseDisplay(display);
    return 0;
}
