// The core in a frontend of our own against the headless program: the same keys and calendar
// give the same pictures and the same sound, through each of the core's ways in for keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ctime>

#include "acceptance_support.h"
#include "host/libretro/controller_types.h"
#include "host/libretro/memory_map.h"
#include "host/libretro/state_buffer.h"
#include "host/state/saved_state.h"
#include "program_runner.h"
#include "tools/libretro_frontend/frontend.h"

namespace libretro_test {

using namespace libretro_frontend;
namespace {

// Through both screens into the maze, a walk east with the speed key and a look north, a sound
// sequence, then Esc. The shots fall on the title, the level screen, the walk and the look.
// A copy of the core of the test's own, as RetroArch loads a second instance.
Frontend core_copy(const std::string& name, std::int64_t calendar_time) {
    return Frontend(VOSK_LIBRETRO_CORE, host_test::output_path(name), calendar_time);
}

const std::string kPlay =
    "150 down Space\n153 up Space\n300 down Space\n303 up Space\n"
    "330 down D\n331 down LShift\n420 up LShift\n430 up D\n"
    "440 down Up\n470 up Up\n480 down 1\n483 up 1\n"
    "560 down Esc\n563 up Esc\n";
const std::vector<int> kShots = {60, 250, 306, 341, 342, 400, 431, 455, 470, 520, 555};

std::vector<std::uint8_t> rgb_of(const std::vector<std::uint32_t>& picture) {
    std::vector<std::uint8_t> rgb;
    for (std::uint32_t p : picture) {
        rgb.insert(rgb.end(), {static_cast<std::uint8_t>(p >> 16),
                               static_cast<std::uint8_t>(p >> 8), static_cast<std::uint8_t>(p)});
    }
    return rgb;
}

// Runs the core to the end of the script, keeping the picture after each shot's retrace.
std::map<int, std::vector<std::uint8_t>> pictures_at_shots(Frontend& core,
                                                           std::span<const KeyPress> script) {
    std::map<int, std::vector<std::uint8_t>> pictures;
    for (int shot : kShots) {
        core.run_script_to(script, shot);
        pictures[shot] = rgb_of(core.picture());
    }
    return pictures;
}

const acceptance::GameRun& native_run() {
    static const acceptance::GameRun run =
        acceptance::play({.tag = "native", .keys = kPlay, .shots = kShots, .sound = true});
    return run;
}

void expect_pictures_match(const std::map<int, std::vector<std::uint8_t>>& pictures) {
    const acceptance::GameRun& native = native_run();
    ASSERT_EQ(native.result.exit_code, 0) << native.result.err;
    for (int shot : kShots) {
        EXPECT_TRUE(pictures.at(shot) == native.shots.at(shot).rgb) << "retrace " << shot;
    }
}

TEST(LibretroCore, SaysWhatItShowsAndPlays) {
    Frontend core = core_copy("core_av.so", 1000);
    const retro_system_av_info info = core.av_info();
    EXPECT_EQ(info.geometry.base_width, 320u);
    EXPECT_EQ(info.geometry.base_height, 200u);
    EXPECT_FLOAT_EQ(info.geometry.aspect_ratio, 4.0f / 3.0f);
    EXPECT_NEAR(info.timing.fps, 70.086, 0.0005);
    EXPECT_EQ(info.timing.sample_rate, 48000.0);
}

TEST(LibretroCore, KeyboardCallbackPlaysAsTheHeadlessProgram) {
    Frontend core = core_copy("core_callback.so", 1000);
    const std::vector<KeyPress> script = key_presses(kPlay);
    expect_pictures_match(pictures_at_shots(core, script));

    // The shots are apart from one another, so matching them all means each retrace's own.
    EXPECT_NE(native_run().shots.at(341).rgb, native_run().shots.at(342).rgb);

    core.run_script_to(script, 600);
    EXPECT_TRUE(core.shutdown_asked()) << "Esc ends the game, and the core asks to be shut down";
    const std::vector<std::int16_t>& native = native_run().sound;
    const std::vector<std::int16_t>& stereo = core.sound();
    ASSERT_GT(stereo.size() / 2, 48000u * 7);
    ASSERT_LE(stereo.size() / 2, native.size());
    std::size_t differing = 0;
    for (std::size_t i = 0; i < stereo.size() / 2; ++i) {
        if (stereo[2 * i] != native[i] || stereo[2 * i + 1] != native[i]) ++differing;
    }
    EXPECT_EQ(differing, 0u);
    EXPECT_TRUE(std::any_of(native.begin(), native.begin() + stereo.size() / 2, [](std::int16_t s) {
        return std::abs(s) > 1000;
    })) << "the compared sound has the sequence in it";
}

// The same keys found held when the core asks (RETRO_DEVICE_KEYBOARD) from the retrace of their
// press to that of their release.
TEST(LibretroCore, PolledKeyboardPlaysAsTheHeadlessProgram) {
    Frontend core = core_copy("core_polled.so", 1000);
    const std::vector<KeyPress> script = key_presses(kPlay);
    std::map<int, std::vector<std::uint8_t>> pictures;
    for (int shot : kShots) {
        while (core.runs() < static_cast<std::uint64_t>(shot)) {
            for (const KeyPress& press : script) {
                if (press.retrace == core.runs() + 1) core.hold_key(press.retro_key, press.down);
            }
            core.run();
        }
        pictures[shot] = rgb_of(core.picture());
    }
    expect_pictures_match(pictures);
}

// The RetroPad's controls as the keys of the window's gamepad table: Start is Enter, which
// leaves the screens as Space does; the D-pad walks, R is the speed key, the right stick looks,
// and Select is Esc.
TEST(LibretroCore, RetroPadPressesTheGamepadTablesKeys) {
    const std::string keys =
        "150 down Enter\n153 up Enter\n300 down Enter\n303 up Enter\n"
        "330 down D\n331 down LShift\n420 up LShift\n430 up D\n"
        "440 down Up\n470 up Up\n560 down Esc\n563 up Esc\n";
    const acceptance::GameRun native =
        acceptance::play({.tag = "pad", .keys = keys, .shots = {400, 455, 520}});
    ASSERT_EQ(native.result.exit_code, 0) << native.result.err;

    Frontend core = core_copy("core_pad.so", 1000);
    core.set_controller(host::libretro::kRetroPadDevice);
    const auto at = [&core](std::uint64_t retrace, auto change) {
        core.run_script_to({}, retrace - 1);
        change();
    };
    at(150, [&] { core.set_button(RETRO_DEVICE_ID_JOYPAD_START, true); });
    at(153, [&] { core.set_button(RETRO_DEVICE_ID_JOYPAD_START, false); });
    at(300, [&] { core.set_button(RETRO_DEVICE_ID_JOYPAD_START, true); });
    at(303, [&] { core.set_button(RETRO_DEVICE_ID_JOYPAD_START, false); });
    at(330, [&] { core.set_button(RETRO_DEVICE_ID_JOYPAD_RIGHT, true); });
    at(331, [&] { core.set_button(RETRO_DEVICE_ID_JOYPAD_R, true); });
    core.run_script_to({}, 400);
    EXPECT_TRUE(rgb_of(core.picture()) == native.shots.at(400).rgb);
    at(420, [&] { core.set_button(RETRO_DEVICE_ID_JOYPAD_R, false); });
    at(430, [&] { core.set_button(RETRO_DEVICE_ID_JOYPAD_RIGHT, false); });
    at(440,
       [&] { core.set_axis(RETRO_DEVICE_INDEX_ANALOG_RIGHT, RETRO_DEVICE_ID_ANALOG_Y, -30000); });
    core.run_script_to({}, 455);
    EXPECT_TRUE(rgb_of(core.picture()) == native.shots.at(455).rgb);
    at(470, [&] { core.set_axis(RETRO_DEVICE_INDEX_ANALOG_RIGHT, RETRO_DEVICE_ID_ANALOG_Y, 0); });
    core.run_script_to({}, 520);
    EXPECT_TRUE(rgb_of(core.picture()) == native.shots.at(520).rgb);
    at(560, [&] { core.set_button(RETRO_DEVICE_ID_JOYPAD_SELECT, true); });
    at(563, [&] { core.set_button(RETRO_DEVICE_ID_JOYPAD_SELECT, false); });
    core.run_script_to({}, 600);
    EXPECT_TRUE(core.shutdown_asked());
}

// RetroArch's default binds without Game Focus: W is also the RetroPad's R, and it reaches the
// core only as a key found held (RetroArch keeps a bound key from the callback). On the keyboard
// port W walks as it does in the window; on the RetroPad port the press is R alone, the speed
// key, which walks nowhere. A key acts once on either.
TEST(LibretroCore, AKeyRetroArchAlsoBindsToThePadActsOnce) {
    const std::string screens = "150 down Space\n153 up Space\n300 down Space\n303 up Space\n";
    const struct {
        unsigned device;
        std::string as_key;
    } cases[] = {{host::libretro::kKeyboardDevice, "W"},
                 {host::libretro::kRetroPadDevice, "LShift"}};
    std::vector<std::vector<std::uint8_t>> walked;
    for (const auto& c : cases) {
        const std::string held = "440 down " + c.as_key + "\n460 up " + c.as_key + "\n";
        const acceptance::GameRun native =
            acceptance::play({.tag = "bound_" + c.as_key,
                              .keys = screens + held + "560 down Esc\n563 up Esc\n",
                              .shots = {448, 456, 480}});
        ASSERT_EQ(native.result.exit_code, 0) << native.result.err;
        Frontend core = core_copy("core_bound_" + c.as_key + ".so", 1000);
        core.set_controller(c.device);
        const std::vector<KeyPress> script = key_presses(screens);
        core.run_script_to(script, 439);
        core.hold_key(RETROK_w, true);
        core.set_button(RETRO_DEVICE_ID_JOYPAD_R, true);
        for (int shot : {448, 456}) {
            core.run_script_to(script, shot);
            EXPECT_TRUE(rgb_of(core.picture()) == native.shots.at(shot).rgb)
                << "as " << c.as_key << ", retrace " << shot;
        }
        core.run_script_to(script, 459);
        core.hold_key(RETROK_w, false);
        core.set_button(RETRO_DEVICE_ID_JOYPAD_R, false);
        core.run_script_to(script, 480);
        EXPECT_TRUE(rgb_of(core.picture()) == native.shots.at(480).rgb) << "as " << c.as_key;
        walked.push_back(native.shots.at(456).rgb);
    }
    EXPECT_NE(walked[0], walked[1]) << "W walks, the speed key alone does not";
}

// Port 1 is the keyboard or the RetroPad; the keyboard comes first (RetroArch's own RetroPad id),
// and only the RetroPad type names pad controls for RetroArch's remapping menu.
TEST(LibretroCore, OffersTheKeyboardAndTheRetroPadAndNamesThePadsActions) {
    Frontend core = core_copy("core_descriptors.so", 1000);
    ASSERT_EQ(core.controller_types().size(), 2u);
    EXPECT_EQ(core.controller_types()[0].name, "Keyboard");
    EXPECT_EQ(core.controller_types()[0].device, unsigned{RETRO_DEVICE_JOYPAD});
    EXPECT_EQ(core.controller_types()[1].name, "RetroPad");
    EXPECT_EQ(core.controller_types()[1].device, host::libretro::kRetroPadDevice);
    EXPECT_TRUE(core.descriptors().empty()) << "the keyboard port ignores the pad";

    core.set_controller(host::libretro::kRetroPadDevice);
    std::map<unsigned, std::string> buttons;
    for (const Descriptor& d : core.descriptors()) {
        if (d.device == RETRO_DEVICE_JOYPAD) buttons[d.id] = d.description;
    }
    EXPECT_EQ(buttons[RETRO_DEVICE_ID_JOYPAD_B], "Set or remove a marker (Space)");
    EXPECT_EQ(buttons[RETRO_DEVICE_ID_JOYPAD_SELECT], "Quit (Esc)");
    EXPECT_EQ(buttons[RETRO_DEVICE_ID_JOYPAD_UP], "Walk up (W)");
}

// The maze seed as RetroArch's Core Options menu sets it: a fixed seed starts the game of that
// calendar time (as --time does), and a new seed waits for the next start.
TEST(LibretroCore, TheMazeSeedOptionStartsTheGameOfThatTime) {
    const std::string screens =
        "150 down Space\n153 up Space\n300 down Space\n303 up Space\n"
        "560 down Esc\n563 up Esc\n";
    const auto native = [&](std::int64_t time) {
        return acceptance::play({.tag = "seed_" + std::to_string(time),
                                 .keys = screens,
                                 .time = time,
                                 .shots = {306, 320}});
    };
    const acceptance::GameRun at_42 = native(42), at_7 = native(7);
    ASSERT_NE(at_42.shots.at(306).rgb, at_7.shots.at(306).rgb) << "two seeds, two mazes";

    Frontend core(VOSK_LIBRETRO_CORE, host_test::output_path("core_seed.so"), std::nullopt,
                  {{"mrvosk_maze_seed", "42"}});
    EXPECT_TRUE(core.option_choices()
                    .at("mrvosk_maze_seed")
                    .starts_with("Maze seed (at the next start); now|1|2|"));
    const std::vector<KeyPress> script = key_presses(screens);
    core.run_script_to(script, 306);
    EXPECT_TRUE(rgb_of(core.picture()) == at_42.shots.at(306).rgb);
    core.set_option("mrvosk_maze_seed", "7");
    core.run_script_to(script, 320);
    EXPECT_TRUE(rgb_of(core.picture()) == at_42.shots.at(320).rgb) << "not before the next start";
    core.reset();
    core.run_script_to(script, 306);
    EXPECT_TRUE(rgb_of(core.picture()) == at_7.shots.at(306).rgb);
}

// Sound off sends silence, as many samples as the sound would have (the frontend's timing holds);
// on again, the speaker is heard as it would have been.
TEST(LibretroCore, TheSoundOptionSilencesTheSpeaker) {
    Frontend core(VOSK_LIBRETRO_CORE, host_test::output_path("core_mute.so"), 1000,
                  {{"mrvosk_sound", "off"}});
    EXPECT_EQ(core.option_choices().at("mrvosk_sound"), "Sound (the PC speaker); on|off");
    const std::vector<KeyPress> script = key_presses(kPlay);
    const std::vector<std::int16_t>& native = native_run().sound;
    core.run_script_to(script, 484);
    const std::size_t switched = core.sound().size() / 2;
    ASSERT_LE(switched, native.size());
    EXPECT_TRUE(std::all_of(core.sound().begin(), core.sound().end(),
                            [](std::int16_t sample) { return sample == 0; }));
    EXPECT_TRUE(std::any_of(native.begin() + 48000 * 6, native.begin() + switched,
                            [](std::int16_t sample) { return std::abs(sample) > 1000; }))
        << "the sequence started before the switch";
    core.set_option("mrvosk_sound", "on");
    core.run_script_to(script, 540);
    ASSERT_LE(core.sound().size() / 2, native.size());
    std::size_t differing = 0, loud = 0;
    for (std::size_t i = switched; i < core.sound().size() / 2; ++i) {
        if (core.sound()[2 * i] != native[i] || core.sound()[2 * i + 1] != native[i]) ++differing;
        if (std::abs(native[i]) > 1000) ++loud;
    }
    EXPECT_EQ(differing, 0u);
    EXPECT_GT(loud, 0u) << "the compared sound has the sequence in it";
}

// The frontend's memory views see the game's variables where docs/memory-map.md says, big-endian,
// in one block that is also the system RAM; what a frontend writes there never reaches the game.
TEST(LibretroCore, TheMemoryBlockHoldsTheGamesVariables) {
    Frontend core = core_copy("core_memory.so", 1000);
    ASSERT_EQ(core.memory_maps().size(), 1u);
    const MemoryBlock& block = core.memory_maps()[0];
    EXPECT_EQ(block.flags, std::uint64_t{RETRO_MEMDESC_BIGENDIAN | RETRO_MEMDESC_SYSTEM_RAM});
    EXPECT_EQ(block.bytes, core.system_ram().data());
    EXPECT_EQ(block.size, core.system_ram().size());

    const auto place = [](const std::vector<host::libretro::VariablePlace>& places,
                          const std::string& name) {
        const auto it = std::ranges::find_if(places, [&](const auto& p) { return p.name == name; });
        EXPECT_NE(it, places.end()) << name;
        return it == places.end() ? std::size_t{0} : it->offset;
    };
    const std::size_t actors = place(host::libretro::variable_places(), "actors");
    const std::vector<host::libretro::RecordLayout> records = host::libretro::record_layouts();
    const auto actor =
        std::ranges::find_if(records, [](const auto& r) { return r.name == "actor"; });
    ASSERT_NE(actor, records.end());
    const std::vector<host::libretro::VariablePlace>& actor_fields = actor->fields;
    const auto number = [&](std::size_t at) {
        return static_cast<std::int16_t>(block.bytes[at] << 8 | block.bytes[at + 1]);
    };
    // The player stands still after the walk, so the pass records before and after agree.
    const std::vector<KeyPress> script = key_presses(kPlay);
    core.run_script_to(script, 435);
    const acceptance::TraceRecord* pass = acceptance::pass_at(native_run().trace, 435);
    ASSERT_NE(pass, nullptr);
    EXPECT_EQ(number(actors + place(actor_fields, "x")), pass->player().x);
    EXPECT_EQ(number(actors + place(actor_fields, "y")), pass->player().y);
    EXPECT_NE(pass->player().x, 240) << "the player has walked from the start";

    std::fill_n(block.bytes, block.size, 0xFF);
    core.run_script_to(script, 455);
    EXPECT_TRUE(rgb_of(core.picture()) == native_run().shots.at(455).rgb);
    EXPECT_EQ(number(actors + place(actor_fields, "x")), pass->player().x) << "made again";
}

// RetroArch's reset starts the game again from power-on, with the calendar it was loaded with.
TEST(LibretroCore, ResetStartsTheSameGameAgain) {
    const std::vector<KeyPress> script = key_presses(kPlay);
    Frontend core = core_copy("core_reset.so", 1000);
    core.run_script_to(script, 400);
    core.reset();
    expect_pictures_match(pictures_at_shots(core, script));
}

// Two copies of the core in one process, as RetroArch's second instance: each plays its own
// game (another calendar, another maze, other keys) as if alone, run turn about.
TEST(LibretroCore, TwoInstancesSideBySideStayApart) {
    const std::string other_keys =
        "150 down Space\n153 up Space\n300 down Space\n303 up Space\n"
        "330 down S\n430 up S\n560 down Esc\n563 up Esc\n";
    const acceptance::GameRun other_native =
        acceptance::play({.tag = "other", .keys = other_keys, .time = 2000, .shots = kShots});
    ASSERT_EQ(other_native.result.exit_code, 0) << other_native.result.err;

    Frontend first = core_copy("core_first.so", 1000);
    Frontend second = core_copy("core_second.so", 2000);
    const std::vector<KeyPress> first_script = key_presses(kPlay);
    const std::vector<KeyPress> second_script = key_presses(other_keys);
    std::map<int, std::vector<std::uint8_t>> first_pictures, second_pictures;
    for (int shot : kShots) {
        for (std::uint64_t r = first.runs(); r < static_cast<std::uint64_t>(shot); ++r) {
            first.run_script_to(first_script, r + 1);
            second.run_script_to(second_script, r + 1);
        }
        first_pictures[shot] = rgb_of(first.picture());
        second_pictures[shot] = rgb_of(second.picture());
    }
    expect_pictures_match(first_pictures);
    for (int shot : kShots) {
        EXPECT_TRUE(second_pictures.at(shot) == other_native.shots.at(shot).rgb)
            << "retrace " << shot;
    }
    EXPECT_NE(first_pictures.at(400), second_pictures.at(400));
}

// A frontend running frames it will not show gets the frame again, and the game's run does not
// change (the next shown frame is the headless one).
TEST(LibretroCore, FramesNotShownAreNotComposedAndChangeNothing) {
    Frontend core = core_copy("core_hidden.so", 1000);
    const std::vector<KeyPress> script = key_presses(kPlay);
    core.run_script_to(script, 340);
    core.set_showing(false);
    core.run_script_to(script, 341);
    EXPECT_TRUE(core.frame_was_duplicate());
    core.set_showing(true);
    core.run_script_to(script, 342);
    EXPECT_FALSE(core.frame_was_duplicate());
    EXPECT_TRUE(rgb_of(core.picture()) == native_run().shots.at(342).rgb);
}

// The sound from sample `from` on, as the frontend got it.
std::vector<std::int16_t> sound_since(const Frontend& core, std::size_t from) {
    return {core.sound().begin() + static_cast<std::ptrdiff_t>(from), core.sound().end()};
}

// Presses again, through the callback, the keys the script holds down after `retrace`.
void hold_again(Frontend& core, std::span<const KeyPress> script, std::uint64_t retrace) {
    std::map<unsigned, bool> down;
    for (const KeyPress& press : script) {
        if (press.retrace <= retrace) down[press.retro_key] = press.down;
    }
    for (const auto& [key, is_down] : down) {
        if (is_down) core.key_event(key, true);
    }
}

std::string first_difference(const std::vector<std::int16_t>& a,
                             const std::vector<std::int16_t>& b) {
    std::size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size()) +
           ", first difference at " + std::to_string(i);
}

// The pictures at the shots after `after`, and the sound from there on, running to `until`.
struct Stretch {
    std::map<int, std::vector<std::uint8_t>> pictures;
    std::vector<std::int16_t> sound;
};
Stretch run_stretch(Frontend& core, std::span<const KeyPress> script, std::uint64_t until) {
    Stretch stretch;
    const std::size_t from = core.sound().size();
    for (int shot : kShots) {
        if (static_cast<std::uint64_t>(shot) <= core.runs() ||
            static_cast<std::uint64_t>(shot) > until) {
            continue;
        }
        core.run_script_to(script, shot);
        stretch.pictures[shot] = rgb_of(core.picture());
    }
    core.run_script_to(script, until);
    stretch.sound = sound_since(core, from);
    return stretch;
}

// A state taken in the walk and loaded again: the run from there is the straight one, picture for
// picture and sample for sample, in the same copy of the core and in another.
TEST(LibretroStates, SerializeUnserializeAndRunIsTheStraightRun) {
    const std::vector<KeyPress> script = key_presses(kPlay);
    Frontend core = core_copy("core_states.so", 1000);
    core.run_script_to(script, 341);
    const std::vector<std::uint8_t> state = core.serialize();
    ASSERT_EQ(state.size(), core.serialize_size());
    const Stretch straight = run_stretch(core, script, 540);
    ASSERT_FALSE(straight.sound.empty());

    // The player holds again what was held at the state's retrace (the core keeps what the
    // machine was told, the frontend what the player's hands do). A state taken since, so that
    // this one is read from its bytes (run-ahead's load of the state just saved is not).
    ASSERT_FALSE(core.serialize().empty());
    ASSERT_TRUE(core.unserialize(state));
    core.rewind_runs_to(341);
    hold_again(core, script, 341);
    const Stretch again = run_stretch(core, script, 540);
    EXPECT_TRUE(again.pictures == straight.pictures);
    EXPECT_TRUE(again.sound == straight.sound) << first_difference(again.sound, straight.sound);

    // Another copy, started at another calendar time and somewhere else in its own game.
    Frontend other = core_copy("core_states_other.so", 5000);
    other.run_script_to({}, 20);
    ASSERT_TRUE(other.unserialize(state));
    other.rewind_runs_to(341);
    hold_again(other, script, 341);
    const Stretch elsewhere = run_stretch(other, script, 540);
    EXPECT_TRUE(elsewhere.pictures == straight.pictures);
    EXPECT_TRUE(elsewhere.sound == straight.sound)
        << first_difference(elsewhere.sound, straight.sound);
    for (const auto& [shot, picture] : straight.pictures) {
        EXPECT_TRUE(picture == native_run().shots.at(shot).rgb) << "retrace " << shot;
    }
}

// The script's keys of `retrace`, as events or as keys found held.
void give_keys(Frontend& core, std::span<const KeyPress> script, std::uint64_t retrace, bool held) {
    for (const KeyPress& press : script) {
        if (press.retrace != retrace) continue;
        if (held) {
            core.hold_key(press.retro_key, press.down);
        } else {
            core.key_event(press.retro_key, press.down);
        }
    }
}

// RetroArch's run-ahead of one frame, by hand: for every shown frame, back to the state after the
// last real frame, the next one run unseen and saved with the new input, the frame after it run
// and shown. The real frames are the straight run's, with keys from the callback and held alike.
TEST(LibretroStates, RunAheadOfOneFrameKeepsTheStraightRun) {
    const std::vector<KeyPress> script = key_presses(kPlay);
    for (const bool held : {false, true}) {
        Frontend core = core_copy(held ? "core_ahead_held.so" : "core_ahead.so", 1000);
        // Straight to just before the walk, its keys held as the run ahead will hold them.
        for (std::uint64_t real = 1; real <= 320; ++real) {
            give_keys(core, script, real, held);
            core.run();
        }
        std::vector<std::uint8_t> state = core.serialize();
        std::map<int, std::vector<std::uint8_t>> shown;
        for (std::uint64_t real = 321; real <= 470; ++real) {
            ASSERT_TRUE(core.unserialize(state));
            core.rewind_runs_to(real - 1);
            give_keys(core, script, real, held);
            core.set_showing(false);
            core.run();
            state = core.serialize();
            core.set_showing(true);
            core.run();
            shown[static_cast<int>(real + 1)] = rgb_of(core.picture());
        }
        // Shown a frame ahead with the input unchanged since: as the straight run where the keys
        // stay as they were.
        for (int shot : {342, 400, 431, 455}) {
            EXPECT_TRUE(shown.at(shot) == native_run().shots.at(shot).rgb)
                << "retrace " << shot << (held ? ", keys held" : "");
        }
        ASSERT_TRUE(core.unserialize(state));
        core.rewind_runs_to(470);
        core.run_script_to(script, 520);
        EXPECT_TRUE(rgb_of(core.picture()) == native_run().shots.at(520).rgb)
            << (held ? "keys held" : "keys by callback");
    }
}

// RetroArch's run-ahead in a second instance: each frame the first copy runs for real, unseen,
// and the second copy runs the frame that is shown, one retrace ahead; whenever the polled input
// changes (here: every frame, or never after the start, as with keys heard by callback alone),
// the first copy's state goes into the second. The keyboard callback is the second copy's alone.
// The shortest tap, down and up within one frame, which RetroArch's polled keyboard never shows,
// still leaves the title and level screens, as a key held for one retrace does, in the game (the
// first copy) and in the frames shown.
TEST(LibretroStates, KeysTheSecondInstanceHearsReachTheGameAndThePicture) {
    const std::string walk =
        "330 down D\n331 down LShift\n420 up LShift\n430 up D\n"
        "440 down Up\n470 up Up\n560 down Esc\n563 up Esc\n";
    const std::string taps = "150 down V\n150 up V\n300 down V\n300 up V\n" + walk;
    const acceptance::GameRun native =
        acceptance::play({.tag = "taps",
                          .keys = "150 down V\n151 up V\n300 down V\n301 up V\n" + walk,
                          .shots = kShots});
    ASSERT_EQ(native.result.exit_code, 0) << native.result.err;
    const std::vector<KeyPress> script = key_presses(taps);

    for (const bool load_every_frame : {true, false}) {
        const std::string name = load_every_frame ? "every_frame" : "once";
        Frontend real = core_copy("core_first_instance_" + name + ".so", 1000);
        Frontend ahead = core_copy("core_second_instance_" + name + ".so", 1000);
        real.run_script_to(script, 140);
        real.set_showing(false);
        std::map<int, std::vector<std::uint8_t>> shown;
        for (std::uint64_t frame = 141; frame <= 345; ++frame) {
            real.run();
            if (load_every_frame || frame == 141) {
                ASSERT_TRUE(ahead.unserialize(real.serialize())) << "frame " << frame;
                ahead.rewind_runs_to(frame);
            }
            for (const KeyPress& press : script) {
                if (press.retrace == frame + 1) ahead.key_event(press.retro_key, press.down);
            }
            ahead.run();
            shown[static_cast<int>(frame + 1)] = rgb_of(ahead.picture());
        }
        for (int shot : {250, 306, 341, 342}) {
            EXPECT_TRUE(shown.at(shot) == native.shots.at(shot).rgb)
                << "shown at retrace " << shot << ", loaded " << name;
        }
        real.set_showing(true);
        real.run_script_to(script, 555);
        EXPECT_TRUE(rgb_of(real.picture()) == native.shots.at(555).rgb) << "loaded " << name;
        EXPECT_FALSE(ahead.shutdown_asked());
        real.run_script_to(script, 600);
        EXPECT_TRUE(real.shutdown_asked()) << "Esc, heard by the first copy itself now";
    }
}

// A buffer cut short, a state file with a byte changed, a trailer that is not the core's, all
// zeros: refused, and the game goes on as if nothing had been asked; in a core that has saved
// states of its own and in one that never saved (where a buffer of zeros once matched the empty
// last state and ended the game).
TEST(LibretroStates, ABadBufferIsRefusedAndChangesNothing) {
    const std::vector<KeyPress> script = key_presses(kPlay);
    Frontend donor = core_copy("core_bad_state_donor.so", 1000);
    donor.run_script_to(script, 341);
    const std::vector<std::uint8_t> state = donor.serialize();
    ASSERT_FALSE(state.empty());

    std::vector<std::uint8_t> flipped = state;
    flipped[40] ^= 0x01;
    std::vector<std::uint8_t> bad_trailer = state;
    bad_trailer[bad_trailer.size() - host::libretro::kStateTrailerSize + 3] = 0xFF;  // length
    const std::vector<std::vector<std::uint8_t>> bad = {
        {state.begin(), state.begin() + 1000},
        {state.begin(), state.end() - 1},
        flipped,
        bad_trailer,
        std::vector<std::uint8_t>(state.size(), 0),
    };
    for (const bool saved_before : {true, false}) {
        Frontend core =
            core_copy(saved_before ? "core_bad_state.so" : "core_bad_state_unsaved.so", 1000);
        core.run_script_to(script, 341);
        if (saved_before) {
            ASSERT_FALSE(core.serialize().empty());
        }
        core.run_script_to(script, 400);
        for (std::size_t i = 0; i < bad.size(); ++i) {
            EXPECT_FALSE(core.unserialize(bad[i]))
                << "buffer " << i << (saved_before ? "" : ", nothing saved before");
        }
        EXPECT_EQ(core.runs(), 400u);
        for (const auto& [shot, picture] : run_stretch(core, script, 555).pictures) {
            EXPECT_TRUE(picture == native_run().shots.at(shot).rgb)
                << "retrace " << shot << (saved_before ? "" : ", nothing saved before");
        }
        EXPECT_FALSE(core.shutdown_asked());
    }
}

TEST(LibretroStates, TheSizeNeverChangesWhileAGameIsLoaded) {
    const std::vector<KeyPress> script = key_presses(kPlay);
    Frontend core = core_copy("core_state_size.so", 1000);
    const std::size_t size = core.serialize_size();
    EXPECT_GT(size, 0u);
    EXPECT_TRUE(core.serialize().empty()) << "no state before the game has started";
    std::vector<std::uint8_t> state;
    for (std::uint64_t r : {1, 150, 306, 341, 460, 555}) {
        core.run_script_to(script, r);
        EXPECT_EQ(core.serialize_size(), size) << "retrace " << r;
        state = core.serialize();
        EXPECT_EQ(state.size(), size);
    }
    ASSERT_TRUE(core.unserialize(state));
    EXPECT_EQ(core.serialize_size(), size);
}

// A valid state whose replay would run far ahead (retrace_unserialize waits for it): refused at
// once, and the game goes on as if nothing had been asked.
TEST(LibretroStates, AStateFarAheadIsRefusedAtOnce) {
    const std::vector<KeyPress> script = key_presses(kPlay);
    Frontend core = core_copy("core_far_state.so", 1000);
    core.run_script_to(script, 341);
    const std::vector<std::uint8_t> buffer = core.serialize();
    const std::optional<host::libretro::StateBuffer> read =
        host::libretro::read_state_buffer(buffer);
    ASSERT_TRUE(read.has_value());
    for (const std::uint64_t far : {std::uint64_t{5'000'000}, (std::uint64_t{1} << 48) - 1}) {
        host::SavedState state = host::decode_state(read->state_file);
        state.retrace = far;
        const std::vector<std::uint8_t> file =
            host::encode_state(state, host::StateCompression::stored);
        std::vector<std::uint8_t> far_buffer(buffer.size());
        ASSERT_TRUE(host::libretro::write_state_buffer(file, {}, far_buffer));
        // On the processor, which a loaded machine does not stretch: the replay refused would
        // take minutes of it.
        const std::clock_t start = std::clock();
        EXPECT_FALSE(core.unserialize(far_buffer)) << far;
        EXPECT_LT(double(std::clock() - start) / CLOCKS_PER_SEC, 5.0) << far;
    }
    EXPECT_EQ(core.runs(), 341u);
    for (const auto& [shot, picture] : run_stretch(core, script, 555).pictures) {
        EXPECT_TRUE(picture == native_run().shots.at(shot).rgb) << "retrace " << shot;
    }
}

}  // namespace
}  // namespace libretro_test
