// A second launch's state file handed to the running window over its socket: only in a folder of
// the user's alone, the bytes arriving whole, one window listening, a socket left behind
// replaced, and no window listening meaning the launch starts its own.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <future>
#include <stdexcept>
#include <string>

#include "host/base/options.h"
#include "host/sdl/state_inbox.h"

namespace host {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// A runtime folder of the case's own, open to nobody else as $XDG_RUNTIME_DIR is: under /tmp,
// as a socket's whole path must be short, in a folder only this process made.
fs::path runtime_folder(const std::string& name, fs::perms perms = fs::perms::owner_all) {
    static const fs::path root = [] {
        std::string pattern = (fs::temp_directory_path() / "mrvosk-inbox-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        return fs::path(pattern);
    }();
    static const struct Removed {
        ~Removed() { fs::remove_all(root); }
    } removed;
    const fs::path folder = root / name;
    fs::create_directories(folder);
    fs::permissions(folder, perms);
    return folder;
}

// Polls the window's end until the launch on its thread has finished.
std::optional<Bytes> handed_over(StateInbox& inbox, const fs::path& folder, const Bytes& bytes,
                                 bool& taken) {
    auto launch = std::async(std::launch::async,
                             [&] { return hand_to_running_window(folder.c_str(), bytes); });
    std::optional<Bytes> got;
    while (launch.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) {
        if (!got) got = inbox.take();
    }
    taken = launch.get();
    return got;
}

TEST(StateInbox, IsOnlyInAFolderOfTheUsersAlone) {
    const fs::path own = runtime_folder("own");
    const fs::path shared = runtime_folder(
        "shared", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    const fs::path link = runtime_folder("links") / "link";
    fs::create_directory_symlink(own, link);
    EXPECT_EQ(state_inbox_path(own.c_str()), own / "mrvosk.socket");
    for (const char* refused : {static_cast<const char*>(nullptr), "", "relative/folder",
                                "/no/such/folder", shared.c_str(), link.c_str()}) {
        SCOPED_TRACE(refused == nullptr ? "unset" : refused);
        EXPECT_EQ(state_inbox_path(refused), std::nullopt);
    }
    // Longer than a socket's name can be.
    const fs::path deep = runtime_folder("deep_" + std::string(100, 'x'));
    EXPECT_EQ(state_inbox_path(deep.c_str()), std::nullopt);
    StateInbox none(shared.c_str());
    EXPECT_FALSE(none.listening());
    EXPECT_FALSE(hand_to_running_window(shared.c_str(), Bytes{1, 2, 3}));
}

TEST(StateInbox, TheWindowGetsTheFilesBytesWholeAndTheLaunchHearsSo) {
    const fs::path folder = runtime_folder("whole");
    StateInbox inbox(folder.c_str());
    ASSERT_TRUE(inbox.listening());
    EXPECT_EQ((fs::status(folder / "mrvosk.socket").permissions() & fs::perms::all),
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(inbox.take(), std::nullopt) << "nothing was handed over yet";
    Bytes large(3'000'000);
    for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<std::uint8_t>(i * 7);
    for (const Bytes& bytes : {Bytes{}, Bytes{42}, large}) {
        bool taken = false;
        EXPECT_EQ(handed_over(inbox, folder, bytes, taken), bytes);
        EXPECT_TRUE(taken);
    }
}

TEST(StateInbox, OneWindowListensAndASocketLeftBehindIsReplaced) {
    const fs::path folder = runtime_folder("one");
    {
        StateInbox first(folder.c_str());
        ASSERT_TRUE(first.listening());
        StateInbox second(folder.c_str());
        EXPECT_FALSE(second.listening()) << "a second window took the first one's socket";
        bool taken = false;
        EXPECT_EQ(handed_over(first, folder, Bytes{7}, taken), Bytes{7});
        EXPECT_TRUE(taken);
    }
    EXPECT_FALSE(fs::exists(folder / "mrvosk.socket")) << "the window left its socket behind";
    EXPECT_FALSE(hand_to_running_window(folder.c_str(), Bytes{7})) << "no window listens";

    // A window that crashed left its socket: the next one listens there all the same.
    const fs::path stale = folder / "mrvosk.socket";
    ASSERT_EQ(mknod(stale.c_str(), S_IFSOCK | 0600, 0), 0);
    EXPECT_FALSE(hand_to_running_window(folder.c_str(), Bytes{7}));
    StateInbox next(folder.c_str());
    EXPECT_TRUE(next.listening());
}

TEST(StateInbox, OnlyALaunchThatJustOpensAStateHandsItOver) {
    const Options just = parse_options({"--load-state", "a.state"});
    const Options replayed = parse_options({"--load-state", "a.state", "--replay-old-state"});
    EXPECT_TRUE(opens_only_a_state(just));
    EXPECT_TRUE(opens_only_a_state(replayed));
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{},
                                               {"--load-state", "a.state", "--mute"},
                                               {"--load-state", "a.state", "--record", "r.keys"},
                                               {"--headless", "--load-state", "a.state"},
                                               {"--scale", "2"}}) {
        EXPECT_FALSE(opens_only_a_state(parse_options(args))) << ::testing::PrintToString(args);
    }
}

}  // namespace
}  // namespace host
