/*
 * Passes the bytes of a state file between two processes over a Unix stream socket.
 * state_inbox_path gives both ends the same path or none at all. The window's end binds there once
 * and is then polled through take, which handles at most one launch per call and answers after the
 * whole message is in. The launch's end sends and waits for that answer, so its result tells
 * whether the window really has the bytes. Failures on either side come back as nullopt or false,
 * not as exceptions of their own.
 */
#include "host/sdl/state_inbox.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string_view>
#include <utility>

#include "host/state/saved_state.h"

namespace host {
namespace {

constexpr std::string_view kMagic = "MRVOSK STATE\n";
constexpr std::string_view kTaken = "TAKEN\n";
// A launch sends its file at once; one that stalls longer is dropped, the window going on.
constexpr auto kWindowWaits = std::chrono::seconds(1);
// A window takes a file at its next retrace, or within a pause's wake-up.
constexpr auto kLaunchWaits = std::chrono::seconds(10);

// Closes the descriptor however the function it is in ends.
struct Descriptor {
    int fd;
    explicit Descriptor(int descriptor) : fd(descriptor) {}
    ~Descriptor() {
        if (fd >= 0) close(fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    // Hands the descriptor to the caller and leaves -1, so the destructor closes nothing.
    int release() { return std::exchange(fd, -1); }
};

// The path must be shorter than sun_path, which state_inbox_path has checked; the zeroed structure
// then supplies the ending zero.
sockaddr_un address_of(const std::filesystem::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.native().size());
    return address;
}

bool connect_to(int fd, const std::filesystem::path& path) {
    const sockaddr_un address = address_of(path);
    return connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

// The limit holds for each single send or recv. When it runs out the call fails with EAGAIN, which
// send_all and receive_all report as false.
void set_timeouts(int fd, std::chrono::seconds wait) {
    const timeval time{static_cast<time_t>(wait.count()), 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &time, sizeof time);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &time, sizeof time);
}

bool send_all(int fd, const void* data, std::size_t size) {
    const auto* next = static_cast<const std::uint8_t*>(data);
    while (size > 0) {
        // Without MSG_NOSIGNAL, writing to a peer that has closed would raise SIGPIPE and by
        // default end the process.
        const ssize_t sent = send(fd, next, size, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) return false;
        next += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

bool receive_all(int fd, void* data, std::size_t size) {
    auto* next = static_cast<std::uint8_t*>(data);
    while (size > 0) {
        const ssize_t got = recv(fd, next, size, 0);
        if (got < 0 && errno == EINTR) continue;
        // Zero means the other end closed before all the bytes came, so a cut-off message counts
        // as failed.
        if (got <= 0) return false;
        next += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

// Only a process of the user the window runs as hands it a state.
bool same_user(int fd) {
    ucred peer{};
    socklen_t size = sizeof peer;
    // The kernel recorded these credentials when the peer connected; they are not something the
    // peer sends.
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == geteuid();
}

std::optional<std::vector<std::uint8_t>> read_message(int fd) {
    std::array<char, kMagic.size()> magic{};
    std::array<std::uint8_t, 4> size_bytes{};
    if (!receive_all(fd, magic.data(), magic.size()) ||
        std::string_view(magic.data(), magic.size()) != kMagic ||
        !receive_all(fd, size_bytes.data(), size_bytes.size())) {
        return std::nullopt;
    }
    std::uint32_t size = 0;
    // The first byte is the highest: 0, 1, 2, 3 gives 0, 1, 258, then 66051.
    for (const std::uint8_t byte : size_bytes) size = size << 8 | byte;
    // Checked before the vector is made, so an announced size cannot ask for more memory than the
    // largest state needs.
    if (size > kLargestStateFile) return std::nullopt;
    std::vector<std::uint8_t> bytes(size);
    if (!receive_all(fd, bytes.data(), bytes.size())) return std::nullopt;
    return bytes;
}

}  // namespace

std::optional<std::filesystem::path> state_inbox_path(const char* runtime_dir) {
    if (runtime_dir == nullptr || runtime_dir[0] != '/') return std::nullopt;
    struct stat folder {};
    // lstat does not follow a symbolic link, so a link to a folder is refused. Mode 0700 passes
    // the mask; 0750 leaves 050 and fails.
    if (lstat(runtime_dir, &folder) != 0 || !S_ISDIR(folder.st_mode) ||
        folder.st_uid != geteuid() || (folder.st_mode & 077) != 0) {
        return std::nullopt;
    }
    std::filesystem::path path = std::filesystem::path(runtime_dir) / "mrvosk.socket";
    // Equality is refused too, since the ending zero needs a byte: with Linux's 108 bytes the
    // longest path is 107.
    if (path.native().size() >= sizeof(sockaddr_un::sun_path)) return std::nullopt;
    return path;
}

StateInbox::StateInbox(const char* runtime_dir) {
    const std::optional<std::filesystem::path> path = state_inbox_path(runtime_dir);
    if (!path) return;
    // Non-blocking, so that take returns at once when no launch is waiting. On Linux an accepted
    // socket does not inherit this, and the timeouts govern it instead.
    Descriptor listener(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (listener.fd < 0) return;
    const sockaddr_un address = address_of(*path);
    const auto bind_it = [&] {
        return bind(listener.fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    };
    if (!bind_it()) {
        if (errno != EADDRINUSE) return;
        // Another window listening there keeps it; a socket a window left behind is replaced.
        const Descriptor probe(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        struct stat there {};
        // The order matters: only a refused connection shows that nobody listens, errno must be
        // read straight after it, and the file is removed only if it is a socket.
        if (probe.fd < 0 || connect_to(probe.fd, *path) || errno != ECONNREFUSED ||
            lstat(path->c_str(), &there) != 0 || !S_ISSOCK(there.st_mode) ||
            unlink(path->c_str()) != 0 || !bind_it()) {
            return;
        }
    }
    // Connections are refused until listen, so the mode is already in place when the first can
    // arrive.
    if (chmod(path->c_str(), 0600) != 0 || listen(listener.fd, 4) != 0) {
        unlink(path->c_str());
        return;
    }
    // Set only once everything has worked, so the destructor never unlinks a socket another window
    // owns.
    listener_ = listener.release();
    path_ = *path;
}

StateInbox::~StateInbox() {
    if (listener_ < 0) return;
    close(listener_);
    unlink(path_.c_str());
}

std::optional<std::vector<std::uint8_t>> StateInbox::take() {
    if (listener_ < 0) return std::nullopt;
    const Descriptor launch(accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC));
    if (launch.fd < 0 || !same_user(launch.fd)) return std::nullopt;
    set_timeouts(launch.fd, kWindowWaits);
    std::optional<std::vector<std::uint8_t>> bytes = read_message(launch.fd);
    // If the answer cannot be sent the bytes are dropped: the launch takes the silence as a
    // refusal, and keeping them could open the state twice.
    if (bytes && !send_all(launch.fd, kTaken.data(), kTaken.size())) return std::nullopt;
    return bytes;
}

bool opens_only_a_state(const Options& options) {
    // Starts from the defaults and copies just the two permitted options, so a difference in
    // anything else the comparison covers makes the result false.
    Options just_a_state;
    just_a_state.load_state_path = options.load_state_path;
    just_a_state.replay_old_state = options.replay_old_state;
    return options.load_state_path.has_value() && options == just_a_state;
}

bool hand_to_running_window(const char* runtime_dir, const std::vector<std::uint8_t>& bytes) {
    const std::optional<std::filesystem::path> path = state_inbox_path(runtime_dir);
    if (!path || bytes.size() > kLargestStateFile) return false;
    const Descriptor window(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (window.fd < 0 || !connect_to(window.fd, *path)) return false;
    set_timeouts(window.fd, kLaunchWaits);
    const auto size = static_cast<std::uint32_t>(bytes.size());
    const std::array<std::uint8_t, 4> size_bytes = {
        static_cast<std::uint8_t>(size >> 24), static_cast<std::uint8_t>(size >> 16),
        static_cast<std::uint8_t>(size >> 8), static_cast<std::uint8_t>(size)};
    if (!send_all(window.fd, kMagic.data(), kMagic.size()) ||
        !send_all(window.fd, size_bytes.data(), size_bytes.size()) ||
        !send_all(window.fd, bytes.data(), bytes.size())) {
        return false;
    }
    // Successful sends prove only that the bytes were queued, possibly before the window accepted
    // the connection, so the full answer decides.
    std::array<char, kTaken.size()> answer{};
    return receive_all(window.fd, answer.data(), answer.size()) &&
           std::string_view(answer.data(), answer.size()) == kTaken;
}

}  // namespace host
