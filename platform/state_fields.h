// A device keeps what a saved state holds of it as one plain struct of its own, and lists that
// struct's members once, in the order a state holds them, each with what it means and the values
// the hardware can hold there. The one list writes and reads the state file (host/state), refuses
// a loaded value the device could never have held, and prints the table of docs/state-format.md.
//
//     inline constexpr auto kDeviceFields = std::tuple{
//         field("mode", &DeviceState::mode, "what it means", Values::range(0, 7)),
//         ...
//     };
//
// A flag is a bool; an integer is checked against its Values, an array of integers element by
// element; a queue (std::deque of bytes) is checked on its length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>

namespace platform {

// The values a field (or each element of an array field) can hold.
struct Values {
    enum class Kind : std::uint8_t { any, range, either };
    Kind kind = Kind::any;
    std::int64_t first = 0;   // the lowest, or one of the two
    std::int64_t second = 0;  // the highest, or the other
    bool hex = false;         // written as the hardware's manuals give them (13h)

    static constexpr Values any() { return {}; }
    static constexpr Values range(std::int64_t low, std::int64_t high) {
        return {Kind::range, low, high};
    }
    static constexpr Values either(std::int64_t one, std::int64_t other) {
        return {Kind::either, one, other};
    }
    constexpr Values in_hex() const {
        Values values = *this;
        values.hex = true;
        return values;
    }

    constexpr bool checked() const { return kind != Kind::any; }
    constexpr bool allows(std::int64_t value) const {
        switch (kind) {
            case Kind::range:
                return value >= first && value <= second;
            case Kind::either:
                return value == first || value == second;
            case Kind::any:
                break;
        }
        return true;
    }
    // As the state file's document writes it: "0..63", "3 or 13h", or empty for any value.
    std::string text() const {
        switch (kind) {
            case Kind::range:
                return number(first) + ".." + number(second);
            case Kind::either:
                return number(first) + " or " + number(second);
            case Kind::any:
                break;
        }
        return "";
    }

  private:
    std::string number(std::int64_t value) const {
        if (!hex || value < 10) return std::to_string(value);
        static constexpr char kDigits[] = "0123456789ABCDEF";
        std::string digits;
        for (auto left = static_cast<std::uint64_t>(value); left != 0; left /= 16) {
            digits.insert(digits.begin(), kDigits[left % 16]);
        }
        return digits + "h";
    }
};

template <typename State, typename T>
struct Field {
    using Type = T;
    const char* name;
    T State::*member;
    const char* meaning;
    Values values;
};

// `member` may be one of a part the state is built on (the machine's snapshot on the machine's
// own fields), so the State of a list is named where that matters: field<PcState>(...).
template <typename State, typename T, typename Owner>
requires std::is_base_of_v<Owner, State>
constexpr Field<State, T> field(const char* name, T Owner::*member, const char* meaning,
                                Values values = Values::any()) {
    return {name, static_cast<T State::*>(member), meaning, values};
}
template <typename T, typename Owner>
constexpr Field<Owner, T> field(const char* name, T Owner::*member, const char* meaning,
                                Values values = Values::any()) {
    return {name, member, meaning, values};
}

template <typename Fields, typename Each>
constexpr void for_each_field(const Fields& fields, Each&& each) {
    std::apply([&](const auto&... field) { (each(field), ...); }, fields);
}

namespace detail {

template <typename T>
struct IsQueue : std::false_type {};
template <typename Byte>
struct IsQueue<std::deque<Byte>> : std::true_type {};

template <typename T>
concept IndexedIntegers = requires(const T& array) {
    { array.size() } -> std::convertible_to<std::size_t>;
    requires std::is_integral_v<std::remove_cvref_t<decltype(array[0])>>;
};

inline std::string refusal(const char* name, std::int64_t value, const Values& values) {
    return std::string(name) + " is " + std::to_string(value) + ", outside " + values.text();
}

}  // namespace detail

// Why `state` is not one its device could hold: the first field whose value the list does not
// allow ("dac[7] is 255, outside 0..63"), or nothing when every one is in place.
template <typename State, typename Fields>
std::optional<std::string> refused_field(const State& state, const Fields& fields) {
    std::optional<std::string> refused;
    for_each_field(fields, [&](const auto& field) {
        using T = typename std::remove_cvref_t<decltype(field)>::Type;
        if (refused || !field.values.checked()) return;
        const T& value = state.*field.member;
        if constexpr (detail::IsQueue<T>::value) {
            const auto length = static_cast<std::int64_t>(value.size());
            if (!field.values.allows(length)) {
                refused = std::string(field.name) + " holds " + std::to_string(length) +
                          " bytes, outside " + field.values.text();
            }
        } else if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
            const auto number = static_cast<std::int64_t>(value);
            if (!field.values.allows(number)) {
                refused = detail::refusal(field.name, number, field.values);
            }
        } else if constexpr (detail::IndexedIntegers<T>) {
            for (std::size_t i = 0; i < value.size() && !refused; ++i) {
                const auto number = static_cast<std::int64_t>(value[i]);
                if (!field.values.allows(number)) {
                    const std::string element =
                        std::string(field.name) + "[" + std::to_string(i) + "]";
                    refused = detail::refusal(element.c_str(), number, field.values);
                }
            }
        }
    });
    return refused;
}

// Whether every field that names values is of a kind refused_field checks; each list is held to
// it where it is written (static_assert), so that no range is written down and then ignored.
template <typename Fields>
constexpr bool values_are_checked(const Fields& fields) {
    bool checked = true;
    for_each_field(fields, [&](const auto& field) {
        using T = typename std::remove_cvref_t<decltype(field)>::Type;
        constexpr bool checkable = detail::IsQueue<T>::value ||
                                   (std::is_integral_v<T> && !std::is_same_v<T, bool>) ||
                                   detail::IndexedIntegers<T>;
        if (field.values.checked() && !checkable) checked = false;
    });
    return checked;
}

}  // namespace platform
