// What a player choosing a slot is shown of it: the thumbnail of the frame at the save (every
// fourth pixel of every fourth row, exact, small) and its level, kept in the slot's own file; a
// slot saved before it had them still loads and says what it can.
#include <gtest/gtest.h>

#include <sstream>

#include "host/base/options.h"
#include "host/input/key_script.h"
#include "host/session/session.h"
#include "host/session/session_states.h"
#include "host/state/game_variables.h"
#include "host/state/saved_state.h"
#include "host/state/slot_view.h"
#include "host/timeline/host_keys.h"
#include "host/timeline/timeline_host.h"
#include "memory_slots.h"
#include "shell/state.h"

namespace host {
namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr int kThumbLeft = 3;  // where the note's thumbnail sits on the picture
constexpr int kThumbTop = 16;

// Plays the game into the maze, quick-saves into slot 1 at the 400th retrace it plays (a bare
// state from before the thumbnails sits in slot 2), then chooses each slot and keeps the note
// and the picture the player is shown.
class SlotChooser final : public FrontEnd {
  public:
    SlotChooser(Session& session, platform::Pc& pc)
        : pc_(pc), states_(session), host_(states_, {}, TimelineConfig{}, &slots) {}

    void queue_input(std::uint64_t retrace, platform::KeyboardController& keyboard) override {
        host_.begin_retrace(retrace, keyboard, pc_.last_frame());
        if (!host_.played()) return;
        ++step_;
        if (step_ == 150 || step_ == 300) host_.game_key({0x39}, true, keyboard);
        if (step_ == 153 || step_ == 303) host_.game_key({0xB9}, false, keyboard);
        if (step_ == 380) slots.slots[2] = {bare_state_, std::nullopt, std::nullopt};
        if (step_ == 370) bare_state_ = states_.save_state();
        if (step_ == 400) {
            frame_at_save = last_shown_;
            press(HostAction::quick_save);
        }
        if (step_ == 410 || step_ == 420) {
            press(step_ == 410 ? HostAction::slot_1 : HostAction::slot_2);
            const auto now = TimelineHost::Clock::now();
            notes.push_back(host_.note(now));
            shown.push_back(host_.picture(pc_.last_frame(), now));
            games.push_back(pc_.last_frame());
        }
        if (step_ == 420) throw platform::PowerOff{0};
    }
    void state_loaded(std::uint64_t retrace) override { host_.arrive(retrace, pc_.last_frame()); }
    bool wants_frame(std::uint64_t) override {
        return host_.wants_frame(TimelineHost::Clock::now());
    }
    void play(const std::vector<platform::SpeakerChange>&, std::uint64_t) override {}
    void present(const platform::Frame& frame) override {
        host_.picture(frame, TimelineHost::Clock::now());
        last_shown_ = frame;
        host_.end_retrace();
    }

    MemorySlots slots;
    platform::Frame frame_at_save;
    std::vector<std::string> notes;
    std::vector<platform::Frame> shown, games;

  private:
    void press(HostAction action) {
        for (const bool down : {true, false}) {
            host_.host_key(usage_for(action), down, false, TimelineHost::Clock::now());
        }
    }

    platform::Pc& pc_;
    SessionStates states_;
    TimelineHost host_;
    Bytes bare_state_;
    platform::Frame last_shown_;  // the picture the player sees
    std::uint64_t step_ = 0;
};

void expect_thumbnail_of(const SlotView& view, const platform::Frame& frame) {
    ASSERT_EQ(view.pixels.size(), std::size_t{SlotView::kWidth * SlotView::kHeight});
    ASSERT_LE(view.colours.size(), SlotView::kMostColours);
    int wrong = 0;
    for (int y = 0; y < SlotView::kHeight; ++y) {
        for (int x = 0; x < SlotView::kWidth; ++x) {
            wrong += view.pixel(x, y) != frame.pixel(x * 4, y * 4);
        }
    }
    EXPECT_EQ(wrong, 0) << "thumbnail pixels unlike the frame's";
}

TEST(SlotView, ChoosingASlotShowsItsThumbnailLevelAndTimeAndAnOldSlotItsTime) {
    Options options;
    platform::Pc pc(platform::make_virtual_time());
    pc.set_calendar_base(1000);
    std::istringstream none;
    Session session(options, parse_key_script(none, "keys"), pc);
    SlotChooser chooser(session, pc);
    session.set_front_end(&chooser);
    session.run();
    ASSERT_EQ(chooser.notes.size(), 2u);

    // The slot's own file carries the thumbnail of the frame shown at the save, and the level.
    const SavedState saved = decode_state(chooser.slots.slots.at(1).state);
    ASSERT_TRUE(saved.view);
    expect_thumbnail_of(*saved.view, chooser.frame_at_save);
    EXPECT_EQ(saved.view->level_number, level_number_of(saved.start.game));
    SavedState without = saved;
    without.view.reset();
    const std::size_t thumbnail_bytes = encode_state(saved).size() - encode_state(without).size();
    EXPECT_LT(thumbnail_bytes, 5000u);
    std::printf("thumbnail: %zu colours, %zu bytes in the slot file\n", saved.view->colours.size(),
                thumbnail_bytes);

    EXPECT_TRUE(chooser.notes[0].starts_with("SLOT 1 AT 0:0")) << chooser.notes[0];
    EXPECT_TRUE(chooser.notes[0].ends_with(" LEVEL 01")) << chooser.notes[0];
    // Under the note, the thumbnail as saved, on the host's picture only.
    const platform::Frame& picture = chooser.shown[0];
    int wrong = 0;
    for (int y = 0; y < SlotView::kHeight; ++y) {
        for (int x = 0; x < SlotView::kWidth; ++x) {
            wrong += picture.pixel(kThumbLeft + x, kThumbTop + y) !=
                     chooser.frame_at_save.pixel(x * 4, y * 4);
        }
    }
    EXPECT_EQ(wrong, 0);

    // A slot saved without a view: its time, no level, and the game's own picture around the
    // note.
    EXPECT_TRUE(chooser.notes[1].starts_with("SLOT 2 AT 0:0")) << chooser.notes[1];
    EXPECT_EQ(chooser.notes[1].find("LEVEL"), std::string::npos) << chooser.notes[1];
    const int centre = (kThumbTop + SlotView::kHeight / 2) * platform::Frame::kWidth + 40;
    EXPECT_EQ(chooser.shown[1].pixels[centre], chooser.games[1].pixels[centre]);
}

// Frames of a few kinds: one colour; 256 colours; a colour only between the kept pixels (never
// in the thumbnail); more colours than a DAC has (the thumbnail stays within 256). Each goes
// through the state file and back unchanged.
TEST(SlotView, KeepsEveryFourthPixelExactlyThroughTheStateFile) {
    struct Case {
        const char* name;
        std::uint32_t (*colour)(int x, int y);
        std::size_t colours;
    };
    const Case cases[] = {
        {"one colour", [](int, int) { return platform::Frame::pack(10, 20, 30); }, 1},
        {"256 colours",
         [](int x, int y) {
             const auto i = static_cast<std::uint8_t>((x / 4 + y / 4 * 80) % 256);
             return platform::Frame::pack(i, 255 - i, i / 2);
         },
         256},
        {"between the kept pixels",
         [](int x, int y) {
             return x % 4 == 0 && y % 4 == 0 ? platform::Frame::pack(0, 0, 0)
                                             : platform::Frame::pack(255, 0, 0);
         },
         1},
    };
    Options options;
    platform::Pc pc(platform::make_virtual_time());
    std::istringstream none;
    Session session(options, parse_key_script(none, "keys"), pc);
    SavedState state;
    state.start.machine = pc.save_state();
    state.start.game = game_variables_at_load();
    state.retrace = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto frame = std::make_unique<platform::Frame>();
        for (int y = 0; y < platform::Frame::kHeight; ++y) {
            for (int x = 0; x < platform::Frame::kWidth; ++x) {
                frame->pixels[y * platform::Frame::kWidth + x] = c.colour(x, y);
            }
        }
        state.view = make_slot_view(*frame, 2);
        expect_thumbnail_of(*state.view, *frame);
        EXPECT_EQ(state.view->colours.size(), c.colours);
        EXPECT_EQ(decode_state(encode_state(state)).view, state.view);
    }
    // A stranger frame than any DAC gives is still a thumbnail within bounds.
    auto noisy = std::make_unique<platform::Frame>();
    for (std::size_t i = 0; i < noisy->pixels.size(); ++i) {
        noisy->pixels[i] = 0xFF000000u | static_cast<std::uint32_t>(i * 2654435761u >> 8);
    }
    state.view = make_slot_view(*noisy, 0);
    EXPECT_EQ(state.view->colours.size(), SlotView::kMostColours);
    EXPECT_EQ(decode_state(encode_state(state)).view, state.view);

    // A thumbnail pixel naming a colour it does not have is refused with the state.
    state.view->colours.resize(2);
    EXPECT_THROW(decode_state(encode_state(state)), StateError);
}

// The level is read from where the game keeps it in the saved variables.
TEST(SlotView, TheLevelIsTheGamesLevelNumber) {
    const std::uint8_t was = vosk::level_number;
    for (const std::uint8_t level : {0, 2, 9}) {
        vosk::level_number = level;
        EXPECT_EQ(level_number_of(game_variables_now()), level);
    }
    vosk::level_number = was;
    EXPECT_EQ(level_number_of(Bytes{1, 2, 3}), std::nullopt) << "not this game's variables";
}

}  // namespace
}  // namespace host
