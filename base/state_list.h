// How the game keeps its variables. Each module (shell, video, world, devices, screens) lists
// every variable it owns once, in its state.h, as rows of an X-macro:
//
//     VALUE(name, type, load value)
//     VALUE(name, type, load value, lowest, highest)
//     POINTER(name, type, load value, table)
//
// The load value is what the variable holds when the program is loaded. The range, where a row
// has one, is what the game's own code keeps an integer (or each element of an array of them) in
// and then relies on, unchecked, to stay inside its tables: a saved state that says otherwise was
// not made by the game and is refused. A POINTER row is null or points into `table`, so that a
// saved state can keep it as a number (see below). The module's
// state.h declares the variables from its list, its state.cpp defines them, the reset
// (shell/reset.cpp) puts them back, and shell/visit_state.h walks all five lists:
//
//     struct Visitor {
//         template <typename T>
//         void value(const char* name, T& variable, const T& load, const Range& range);
//         template <typename T, typename Table>
//         void pointer(const char* name, T& variable, const T& load, const Table& table);
//     };
//     vosk::visit_game_state(visitor);
//
// The variable's address is &variable and its size sizeof(T). T is an integer, a record or a
// std::array of either (the map, the actor table, the palette, the glyph map). A record
// (`actor`, `hw::FarVideoPointer`) lists its fields through visit_fields(record, f), which calls
// f(name, field) for each in order. A table turns a pointer into an index and back:
// index_of(pointer) is NULL_INDEX for null, the element's place otherwise, and nothing for a
// pointer outside the table; pointer_at(index) is the way back, nothing for an index outside it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <type_traits>

// What the rows become in a state.h and a state.cpp. A range is only ever on integers.
#define VOSK_DECLARE_VALUE(name, type, load, ...) extern type name;
#define VOSK_DECLARE_POINTER(name, type, load, table) extern type name;
#define VOSK_DEFINE_VALUE(name, type, load, ...)                                               \
    static_assert(vosk::Range{__VA_ARGS__}.fits<type>(), #name " has a range it cannot hold"); \
    constinit type name = load;
#define VOSK_DEFINE_POINTER(name, type, load, table) constinit type name = load;

namespace vosk {

constexpr std::int32_t NULL_INDEX = -1;

// The values a variable keeps to: any of its type, or lowest..highest.
struct Range {
    bool bounded = false;
    std::int64_t lowest = 0;
    std::int64_t highest = 0;

    constexpr Range() = default;
    constexpr Range(std::int64_t low, std::int64_t high)
        : bounded(true), lowest(low), highest(high) {}

    constexpr bool allows(std::int64_t value) const {
        return !bounded || (value >= lowest && value <= highest);
    }
    // A range goes on an integer or an array of integers, and lies within what it can hold.
    template <typename T>
    constexpr bool fits() const {
        if (!bounded) return true;
        if constexpr (std::is_integral_v<T>) {
            constexpr auto min = static_cast<std::int64_t>(std::numeric_limits<T>::min());
            constexpr std::uint64_t max = std::numeric_limits<T>::max();
            return lowest <= highest && lowest >= min &&
                   (highest < 0 || static_cast<std::uint64_t>(highest) <= max);
        } else if constexpr (requires {
                                 std::tuple_size<T>::value;
                                 typename T::value_type;
                             }) {
            return fits<typename T::value_type>();
        } else {
            return false;
        }
    }
};

// A pointer to one element of a few named arrays (the five sound sequences, the actor table).
// The index counts the elements of all parts in order.
template <typename Element, std::size_t Parts>
class PointerTable {
  public:
    struct Part {
        const char* name;
        std::span<Element> elements;
    };
    // The part that holds an element, and the element's place in it.
    struct Place {
        const Part* part;
        std::size_t index;
    };

    constexpr explicit PointerTable(std::array<Part, Parts> parts) : parts_(parts) {}

    std::optional<Place> place_of(const Element* pointer) const {
        const std::greater_equal<const Element*> at_or_after;
        const std::less<const Element*> before;
        for (const Part& part : parts_) {
            const Element* first = part.elements.data();
            if (at_or_after(pointer, first) && before(pointer, first + part.elements.size())) {
                return Place{&part, static_cast<std::size_t>(pointer - first)};
            }
        }
        return std::nullopt;
    }

    std::optional<std::int32_t> index_of(const Element* pointer) const {
        if (pointer == nullptr) return NULL_INDEX;
        const std::optional<Place> place = place_of(pointer);
        if (!place) return std::nullopt;
        std::size_t index = place->index;
        for (const Part* part = parts_.data(); part != place->part; ++part) {
            index += part->elements.size();
        }
        return static_cast<std::int32_t>(index);
    }

    std::optional<Element*> pointer_at(std::int32_t index) const {
        if (index == NULL_INDEX) return static_cast<Element*>(nullptr);
        if (index < 0) return std::nullopt;
        auto left = static_cast<std::size_t>(index);
        for (const Part& part : parts_) {
            if (left < part.elements.size()) return part.elements.data() + left;
            left -= part.elements.size();
        }
        return std::nullopt;
    }

  private:
    std::array<Part, Parts> parts_;
};

// A function pointer that is null or one of a few known functions; the index is its place in
// the list.
template <typename Function, std::size_t Count>
class FunctionTable {
  public:
    constexpr explicit FunctionTable(std::array<Function, Count> functions)
        : functions_(functions) {}

    std::optional<std::int32_t> index_of(Function function) const {
        if (function == nullptr) return NULL_INDEX;
        for (std::size_t i = 0; i < Count; ++i) {
            if (functions_[i] == function) return static_cast<std::int32_t>(i);
        }
        return std::nullopt;
    }

    std::optional<Function> pointer_at(std::int32_t index) const {
        if (index == NULL_INDEX) return Function{nullptr};
        if (index < 0 || static_cast<std::size_t>(index) >= Count) return std::nullopt;
        return functions_[static_cast<std::size_t>(index)];
    }

  private:
    std::array<Function, Count> functions_;
};

}  // namespace vosk
