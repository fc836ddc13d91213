/*
 * Works out where each game variable lies in the block of state bytes, and keeps a copy of that
 * block. A lister visits the game's state lists, giving each value the next offset and noting a
 * layout for the record types it meets; the place lists and the Markdown tables all come from such
 * a walk. The copy takes its bytes from game_variables_now instead, so the places describe it only
 * while the sizes counted here match what that function writes.
 */
#include "host/libretro/memory_map.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <type_traits>

#include "host/state/game_variables.h"
#include "shell/visit_state.h"

namespace host::libretro {
namespace {

template <typename T>
struct IsArray : std::false_type {};
template <typename Element, std::size_t N>
struct IsArray<std::array<Element, N>> : std::true_type {};

// A pointer's index, as game_variables.h writes it.
constexpr std::size_t kIndexBytes = 4;

template <typename T>
std::string record_name() {
    if constexpr (std::is_same_v<T, vosk::actor>) {
        return "actor";
    } else {
        static_assert(std::is_same_v<T, vosk::hw::FarVideoPointer>, "a record without a name");
        return "far_video_pointer";
    }
}

// The bytes and the type of a value, as the state file writes it.
template <typename T>
std::pair<std::size_t, std::string> shape_of(const T& value) {
    if constexpr (std::is_integral_v<T>) {
        return {sizeof(T), (std::is_signed_v<T> ? "i" : "u") + std::to_string(8 * sizeof(T))};
    } else if constexpr (IsArray<T>::value) {
        // One element gives the shape of them all: an array of four 16-bit signed integers starts
        // from {2, "i16"} and becomes {8, "i16[4]"}. Nested arrays add their lengths from the
        // inside out.
        const auto [size, type] = shape_of(value[0]);
        return {size * value.size(), type + "[" + std::to_string(value.size()) + "]"};
    } else {
        std::size_t size = 0;
        visit_fields(value,
                     [&size](const char*, const auto& field) { size += shape_of(field).first; });
        // The size is the sum of the visited fields, not sizeof(T), so padding the compiler puts
        // between members is not counted.
        return {size, record_name<T>()};
    }
}

class PlaceLister {
  public:
    template <typename T>
    void value(const char* name, T&, const T& load, const vosk::Range&) {
        const auto [size, type] = shape_of(load);
        add(name, size, type);
        add_record<T>(load);
    }
    template <typename T, typename Table>
    void pointer(const char* name, T&, const T&, const Table&) {
        // A pointer takes 4 bytes whatever its size in memory, because its index is what gets
        // stored.
        add(name, kIndexBytes, "index");
    }
    std::vector<VariablePlace> places;
    std::vector<RecordLayout> records;

  private:
    void add(const char* name, std::size_t size, const std::string& type) {
        places.push_back({name, offset_, size, type});
        offset_ += size;
    }
    template <typename T>
    void add_record(const T& value) {
        // Arrays are unwrapped down to their element; an integer at the bottom adds nothing, a
        // record adds its layout.
        if constexpr (IsArray<T>::value) {
            add_record(value[0]);
        } else if constexpr (!std::is_integral_v<T>) {
            const std::string name = record_name<T>();
            // A record type is listed once, however many variables or array elements have it.
            if (std::ranges::any_of(records, [&](const auto& r) { return r.name == name; })) return;
            RecordLayout record{name, {}};
            // Field offsets count from the start of the record, not of the block.
            std::size_t at = 0;
            visit_fields(value, [&](const char* field, const auto& part) {
                const auto [size, type] = shape_of(part);
                record.fields.push_back({field, at, size, type});
                at += size;
            });
            records.push_back(std::move(record));
        }
    }

    std::size_t offset_ = 0;
};

PlaceLister list_places() {
    PlaceLister lister;
    vosk::visit_game_state(lister);
    return lister;
}

std::string hex(std::size_t offset) {
    char text[16];
    // Four digits is the least width, not a limit: 26 gives 0x001A and 70000 gives 0x11170.
    std::snprintf(text, sizeof text, "0x%04zX", offset);
    return text;
}

std::string table_of(const std::vector<VariablePlace>& places, const char* first_column) {
    std::string table =
        std::string("| ") + first_column + " | offset | bytes | type |\n|---|---|---|---|\n";
    for (const VariablePlace& place : places) {
        table += "| `" + place.name + "` | " + hex(place.offset) + " | " +
                 std::to_string(place.size) + " | " + place.type + " |\n";
    }
    return table;
}

}  // namespace

std::vector<VariablePlace> variable_places() {
    return list_places().places;
}

std::vector<RecordLayout> record_layouts() {
    return list_places().records;
}

std::string memory_map_tables() {
    const PlaceLister lister = list_places();
    std::string tables = table_of(lister.places, "variable");
    for (const RecordLayout& record : lister.records) {
        tables += "\nEach `" + record.name + "`:\n\n" + table_of(record.fields, "field");
    }
    return tables;
}

MemoryMap::MemoryMap() : bytes_(game_variables_now().size()) {
    refresh();
}

void MemoryMap::refresh() {
    const std::vector<std::uint8_t> now = game_variables_now();
    // The block keeps the size it got in the constructor, so a span from bytes() stays valid
    // across refreshes. The smaller of the two sizes bounds the copy.
    std::copy_n(now.begin(), std::min(now.size(), bytes_.size()), bytes_.begin());
}

}  // namespace host::libretro
