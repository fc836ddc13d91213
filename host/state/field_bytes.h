// A device's field list (platform/state_fields.h) as bytes: what each kind of field becomes in a
// state file, written, read back and described for docs/state-format.md from the same list.
//
//   flag                      1 byte, 0 or 1
//   integer                   big-endian, in its own width
//   array of bytes            its bytes; video memory its four plane bytes per address
//   queue of bytes            a 4-byte count, then the bytes (the count checked before they are
//   read) interrupt vectors         a byte each, by what they hold (interrupt_handlers.h)
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "host/state/byte_order.h"
#include "host/state/interrupt_handlers.h"
#include "platform/machine_state.h"
#include "platform/state_fields.h"

namespace host {
namespace field_bytes {

template <typename T>
constexpr bool kIsQueue = platform::detail::IsQueue<T>::value;

template <typename T>
struct IsHandlers : std::false_type {};
template <std::size_t N>
struct IsHandlers<std::array<platform::InterruptHandler, N>> : std::true_type {};

// The bytes of an array of bytes, or of the words of video memory.
template <typename T>
std::span<const std::uint8_t> raw(const T& value) {
    return {reinterpret_cast<const std::uint8_t*>(value.data()), value.size() * sizeof(value[0])};
}
template <typename T>
std::span<std::uint8_t> raw(T& value) {
    return {reinterpret_cast<std::uint8_t*>(value.data()), value.size() * sizeof(value[0])};
}

template <typename T>
void put(ByteWriter& out, const T& value) {
    if constexpr (std::is_same_v<T, bool>) {
        out.put_bool(value);
    } else if constexpr (std::is_integral_v<T>) {
        out.put(value);
    } else if constexpr (kIsQueue<T>) {
        out.put(static_cast<std::uint32_t>(value.size()));
        for (const std::uint8_t byte : value) out.put(byte);
    } else if constexpr (IsHandlers<T>::value) {
        for (const platform::InterruptHandler handler : value) {
            const std::optional<std::uint8_t> code = interrupt_handler_code(handler);
            if (!code) throw std::logic_error("an interrupt vector holds an unknown handler");
            out.put(*code);
        }
    } else {
        out.put_bytes(raw(value));
    }
}

template <typename T>
void get(ByteReader& in, T& value, const char* name, const platform::Values& values) {
    if constexpr (std::is_same_v<T, bool>) {
        value = in.get_bool();
    } else if constexpr (std::is_integral_v<T>) {
        value = in.get<T>();
    } else if constexpr (kIsQueue<T>) {
        const auto count = in.get<std::uint32_t>();
        // Checked before anything is taken, so a wrong count costs no memory.
        if (!values.allows(count)) {
            in.fail(std::string(name) + " holds " + std::to_string(count) + " bytes, outside " +
                    values.text());
        }
        const std::span<const std::uint8_t> bytes = in.take(count);
        value.assign(bytes.begin(), bytes.end());
    } else if constexpr (IsHandlers<T>::value) {
        for (platform::InterruptHandler& handler : value) {
            const auto code = in.get<std::uint8_t>();
            const std::optional<platform::InterruptHandler> known = interrupt_handler_at(code);
            if (!known) in.fail("no interrupt handler " + std::to_string(code));
            handler = *known;
        }
    } else {
        const std::span<std::uint8_t> bytes = raw(value);
        const std::span<const std::uint8_t> read = in.take(bytes.size());
        std::copy(read.begin(), read.end(), bytes.begin());
    }
}

// The bytes a field takes, as the document gives them: "8", "262144", "4 + n".
template <typename T>
std::string size_text(const T& value) {
    if constexpr (std::is_integral_v<T>) {
        return std::to_string(sizeof(T));
    } else if constexpr (kIsQueue<T>) {
        return "4 + n";
    } else if constexpr (IsHandlers<T>::value) {
        return std::to_string(value.size());
    } else {
        return std::to_string(raw(value).size());
    }
}

}  // namespace field_bytes

template <typename State, typename Fields>
void put_fields(ByteWriter& out, const State& state, const Fields& fields) {
    platform::for_each_field(
        fields, [&](const auto& field) { field_bytes::put(out, state.*field.member); });
}

// Reads every field; the values are checked by the device afterwards (check_state), except a
// queue's length, which bounds what is read.
template <typename State, typename Fields>
void get_fields(ByteReader& in, State& state, const Fields& fields) {
    platform::for_each_field(fields, [&](const auto& field) {
        field_bytes::get(in, state.*field.member, field.name, field.values);
    });
}

// The list as the rows of a table: | `name` | bytes | values | what |. A flag's values are 0 or 1.
template <typename State, typename Fields>
std::string field_table(const Fields& fields) {
    const State defaults{};
    std::string table = "| field | bytes | values | what |\n|---|---|---|---|\n";
    platform::for_each_field(fields, [&](const auto& field) {
        using T = typename std::remove_cvref_t<decltype(field)>::Type;
        std::string values = field.values.text();
        if constexpr (std::is_same_v<T, bool>) values = "0 or 1";
        if constexpr (field_bytes::kIsQueue<T>) {
            if (!values.empty()) values = "n " + values;
        }
        table += "| `" + std::string(field.name) + "` | " +
                 field_bytes::size_text(defaults.*field.member) + " | " + values + " | " +
                 field.meaning + " |\n";
    });
    return table;
}

}  // namespace host
