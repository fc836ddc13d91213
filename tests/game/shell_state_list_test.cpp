// The modules' state lists, walked as a saved state will walk them: every variable of the game
// is there once, each starts at its load value, and the pointers go to an index and back.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "data/sequences.h"
#include "data/title_picture.h"
#include "shell/reset.h"
#include "shell/visit_state.h"
#include "tests/game/shell_harness.h"

namespace {

struct Listed {
    std::string name;
    void* address;
    std::size_t size;
    std::vector<std::uint8_t> load_bytes;
    bool load_is_zero;              // the load value is T{}
    std::function<bool()> at_load;  // the variable equals its load value
    bool pointer;
};

template <typename T>
std::vector<std::uint8_t> bytes_of(const T& value) {
    std::vector<std::uint8_t> bytes(sizeof(T));
    std::memcpy(bytes.data(), &value, sizeof(T));
    return bytes;
}

struct ListAll {
    std::vector<Listed> listed;
    template <typename T>
    void value(const char* name, T& variable, const T& load, const vosk::Range&) {
        add(name, variable, load, false);
    }
    template <typename T, typename Table>
    void pointer(const char* name, T& variable, const T& load, const Table&) {
        add(name, variable, load, true);
    }
    template <typename T>
    void add(const char* name, T& variable, const T& load, bool pointer) {
        listed.push_back({name, &variable, sizeof(T), bytes_of(load), load == T{},
                          [&variable, load] { return variable == load; }, pointer});
    }
};

std::vector<Listed> every_variable() {
    ListAll all;
    vosk::visit_game_state(all);
    return all.listed;
}

// The game's variables by their documented names, module by module.
const char* const documented_names[] = {
    // the frame loop and the start-up
    "level_number", "level_clear_state", "caught_state", "fade_state", "frame_counter",
    "blink_counter", "camera_idle_frames", "actors_enabled", "fps_last_clock", "fps_elapsed_ms",
    "fps_frames", "last_fps", "saved_keyboard_vector",
    // the camera
    "camera_tile_x", "camera_tile_y", "fine_scroll_x", "fine_scroll_y", "follow_prev_fine_x",
    "follow_prev_fine_y", "camera_px_x", "camera_px_y",
    // video
    "vram", "screen_stride", "show_page", "draw_page", "tile_cache_base", "status_area",
    "display_start", "start_high_cmd", "start_low_cmd", "working_palette",
    // the world
    "level_map", "wall_code", "maze_cells", "cell_stack", "player_start_x", "player_start_y",
    "exit_tile_x", "exit_tile_y", "actors", "player", "items_collected",
    // input and sound
    "running", "pan_up", "pan_down", "pan_left", "pan_right", "move_up", "move_down", "move_left",
    "move_right", "speed_key", "action_latch", "any_key", "ghost_mode", "prev_scan", "sound_seq",
    // screens
    "glyph_map"};

TEST(StateList, HoldsEveryDocumentedVariableOnce) {
    std::multiset<std::string> names;
    for (const Listed& v : every_variable()) names.insert(v.name);
    for (const char* name : documented_names) EXPECT_EQ(names.count(name), 1u) << name;
    // The random generator's state, which the documentation leaves unnamed.
    EXPECT_EQ(names.count("random_state"), 1u);
    EXPECT_EQ(names.size(), std::size(documented_names) + 1);
}

TEST(StateList, PointersAreTheThreeThatPointIntoTables) {
    std::set<std::string> pointers;
    for (const Listed& v : every_variable()) {
        if (v.pointer) pointers.insert(v.name);
    }
    EXPECT_EQ(pointers, (std::set<std::string>{"saved_keyboard_vector", "player", "sound_seq"}));
}

// Needs a fresh process, as ctest gives every test: what the program holds when it is loaded.
// All static values are 0 but running (1) and the map, which holds the title picture.
TEST(StateList, EveryVariableStartsAtItsLoadValue) {
    for (const Listed& v : every_variable()) {
        EXPECT_TRUE(v.at_load()) << v.name;
        if (v.name == "running") {
            EXPECT_EQ(v.load_bytes, std::vector<std::uint8_t>{1});
        } else if (v.name == "level_map") {
            EXPECT_EQ(v.load_bytes, bytes_of(vosk::title_picture));
        } else {
            EXPECT_TRUE(v.load_is_zero) << v.name;
        }
    }
}

TEST(StateList, TheResetPutsEveryVariableBack) {
    const std::vector<Listed> all = every_variable();
    for (const Listed& v : all) std::memset(v.address, 0xA5, v.size);
    for (const Listed& v : all) ASSERT_FALSE(v.at_load()) << v.name;
    vosk::reset_to_load_state();
    for (const Listed& v : all) EXPECT_TRUE(v.at_load()) << v.name;
}

// Address and size are what a serializer copies: each row is a variable of its own.
TEST(StateList, AddressesAndSizesDoNotOverlap) {
    std::map<const std::uint8_t*, std::size_t> sizes;
    for (const Listed& v : every_variable()) {
        sizes[static_cast<const std::uint8_t*>(v.address)] = v.size;
    }
    EXPECT_EQ(sizes.size(), every_variable().size());
    const std::uint8_t* end = nullptr;
    for (const auto& [start, size] : sizes) {
        EXPECT_TRUE(end == nullptr || std::less_equal<const std::uint8_t*>()(end, start));
        end = start + size;
    }
}

// The sequences in the order of the table: 5 + 6 + 41 + 28 + 4 entries.
TEST(SoundSequenceTable, EveryEntryHasItsOwnIndexAndComesBack) {
    const std::vector<std::pair<const std::int16_t*, std::size_t>> sequences = {
        {vosk::seq_caught.data(), 5},
        {vosk::seq_pickup.data(), 6},
        {vosk::seq_level_clear.data(), 41},
        {vosk::seq_all_items.data(), 28},
        {vosk::seq_marker.data(), 4}};
    std::int32_t expected = 0;
    for (const auto& [first, entries] : sequences) {
        for (std::size_t i = 0; i < entries; ++i, ++expected) {
            EXPECT_EQ(vosk::sound_sequences.index_of(first + i), expected);
            EXPECT_EQ(vosk::sound_sequences.pointer_at(expected), first + i);
        }
    }
    EXPECT_EQ(expected, 84);
    EXPECT_EQ(vosk::sound_sequences.pointer_at(84), std::nullopt);
    EXPECT_EQ(vosk::sound_sequences.pointer_at(-2), std::nullopt);
}

TEST(SoundSequenceTable, NullIsMinusOneAndAStrangePointerHasNoIndex) {
    EXPECT_EQ(vosk::sound_sequences.index_of(nullptr), vosk::NULL_INDEX);
    EXPECT_EQ(vosk::sound_sequences.pointer_at(vosk::NULL_INDEX),
              std::optional<const std::int16_t*>(nullptr));
    const std::int16_t elsewhere = 400;
    EXPECT_EQ(vosk::sound_sequences.index_of(&elsewhere), std::nullopt);
    // One past the end of a sequence is not the next one's first entry's index.
    EXPECT_EQ(vosk::sound_sequences.index_of(vosk::seq_marker.data() + 4), std::nullopt);
}

TEST(ActorSlotTable, ThePlayerPointerIsItsSlot) {
    EXPECT_EQ(vosk::actor_slots.index_of(&vosk::actors[0]), 0);
    EXPECT_EQ(vosk::actor_slots.index_of(&vosk::actors[15]), 15);
    EXPECT_EQ(vosk::actor_slots.pointer_at(3), &vosk::actors[3]);
    EXPECT_EQ(vosk::actor_slots.pointer_at(16), std::nullopt);
}

TEST(InterruptHandlerTable, KnowsTheKeyboardHandlerAndNull) {
    EXPECT_EQ(vosk::game_interrupt_handlers.index_of(vosk::keyboard_interrupt), 0);
    EXPECT_EQ(vosk::game_interrupt_handlers.index_of(nullptr), vosk::NULL_INDEX);
    EXPECT_EQ(vosk::game_interrupt_handlers.index_of([](platform::Pc&) {}), std::nullopt);
    EXPECT_EQ(vosk::game_interrupt_handlers.pointer_at(0),
              std::optional<platform::InterruptHandler>(vosk::keyboard_interrupt));
    EXPECT_EQ(vosk::game_interrupt_handlers.pointer_at(1), std::nullopt);
}

// A record's fields cover it: a serializer that writes field by field writes every byte that
// matters (the actor has padding, the far pointer none).
TEST(RecordFields, TheActorAndTheFarPointerListTheirFieldsInOrder) {
    vosk::actor a{};
    std::vector<std::string> names;
    vosk::visit_fields(a, [&](const char* name, auto&) { names.push_back(name); });
    EXPECT_EQ(names, (std::vector<std::string>{"kind", "x", "y", "prev_x", "prev_y", "vx", "vy",
                                               "facing", "frame", "anim_tick"}));
    vosk::hw::FarVideoPointer p{0xA000, 0x10};
    std::vector<int> values;
    vosk::hw::visit_fields(p, [&](const char*, std::uint16_t& field) { values.push_back(field); });
    EXPECT_EQ(values, (std::vector<int>{0xA000, 0x10}));
}

}  // namespace

// A saved state in miniature, written the way the lists are meant to be walked: integers little
// endian, arrays element by element, records field by field, pointers as table indices.
template <typename T>
struct IsStdArray : std::false_type {};
template <typename T, std::size_t N>
struct IsStdArray<std::array<T, N>> : std::true_type {};

struct StateWriter {
    std::vector<std::uint8_t> bytes;
    template <typename T>
    void put(T& item) {
        if constexpr (std::is_integral_v<T>) {
            const auto value = static_cast<std::uint64_t>(item);
            for (std::size_t i = 0; i < sizeof(T); ++i) bytes.push_back((value >> (8 * i)) & 0xFF);
        } else if constexpr (IsStdArray<T>::value) {
            for (auto& element : item) put(element);
        } else {
            visit_fields(item, [this](const char*, auto& field) { put(field); });
        }
    }
    template <typename T>
    void value(const char*, T& variable, const T&, const vosk::Range&) {
        put(variable);
    }
    template <typename T, typename Table>
    void pointer(const char* name, T& variable, const T&, const Table& table) {
        const std::optional<std::int32_t> index = table.index_of(variable);
        ASSERT_TRUE(index.has_value()) << name << " points outside its table";
        std::int32_t saved = *index;
        put(saved);
    }
};

struct StateReader {
    const std::vector<std::uint8_t>& bytes;
    std::size_t at = 0;
    template <typename T>
    void get(T& item) {
        if constexpr (std::is_integral_v<T>) {
            std::uint64_t value = 0;
            for (std::size_t i = 0; i < sizeof(T); ++i)
                value |= std::uint64_t{bytes.at(at++)} << (8 * i);
            item = static_cast<T>(value);
        } else if constexpr (IsStdArray<T>::value) {
            for (auto& element : item) get(element);
        } else {
            visit_fields(item, [this](const char*, auto& field) { get(field); });
        }
    }
    template <typename T>
    void value(const char*, T& variable, const T&, const vosk::Range&) {
        get(variable);
    }
    template <typename T, typename Table>
    void pointer(const char* name, T& variable, const T&, const Table& table) {
        std::int32_t index = 0;
        get(index);
        const auto pointer = table.pointer_at(index);
        ASSERT_TRUE(pointer.has_value()) << name << ": index " << index << " outside its table";
        variable = *pointer;
    }
};

// Copies of every variable, to tell whether a variable holds what it held.
struct Remember {
    std::vector<std::pair<std::string, std::function<bool()>>> unchanged;
    template <typename T>
    void value(const char* name, T& variable, const T&, const vosk::Range&) {
        unchanged.emplace_back(name, [&variable, copy = variable] { return variable == copy; });
    }
    template <typename T, typename Table>
    void pointer(const char* name, T& variable, const T& load, const Table&) {
        value(name, variable, load, vosk::Range{});
    }
};

TEST(StateList, AGameWrittenOutFieldByFieldAndReadBackIsTheSameGame) {
    shell_test::GameRun run;
    run.on_pass = [&](int pass) {
        if (pass == 120) run.tap({shell_test::SCAN_4});  // a sound that still plays at the quit
    };
    run.run(130);
    ASSERT_NE(vosk::sound_seq, nullptr);
    vosk::saved_keyboard_vector = vosk::keyboard_interrupt;
    Remember before;
    vosk::visit_game_state(before);

    StateWriter writer;
    vosk::visit_game_state(writer);
    vosk::reset_to_load_state();
    int changed = 0;
    for (const auto& [name, same] : before.unchanged) changed += same() ? 0 : 1;
    ASSERT_GT(changed, 20) << "the reset leaves most of the game as it was";

    StateReader reader{writer.bytes};
    vosk::visit_game_state(reader);
    EXPECT_EQ(reader.at, writer.bytes.size());
    for (const auto& [name, same] : before.unchanged) EXPECT_TRUE(same()) << name;
}
