// Fixed-width integers in big-endian order, so a state file has the same bytes on every host
// (x86-64, s390x, the browser's wasm). Doubles go as the bits of their IEEE 754 form.
//
// Both classes take a list of fields with fields(...): a device's fields are listed once, in the
// order a state holds them, and the same list writes and reads them. A flag is one byte 0 or 1, a
// byte array or vector its bytes (the reader fills the vector's present length).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "host/state/state_error.h"

namespace host {

class ByteWriter {
  public:
    template <typename Int>
    void put(Int value) {
        using Unsigned = std::make_unsigned_t<Int>;
        const auto bits = static_cast<Unsigned>(value);
        for (int shift = 8 * (static_cast<int>(sizeof(Int)) - 1); shift >= 0; shift -= 8) {
            bytes_.push_back(static_cast<std::uint8_t>(bits >> shift));
        }
    }
    void put_bool(bool value) { put<std::uint8_t>(value ? 1 : 0); }
    void put_double(double value) {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        put(bits);
    }
    void put_bytes(std::span<const std::uint8_t> bytes) {
        bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    }
    void fields(const auto&... values) { (field(values), ...); }

    std::vector<std::uint8_t>& bytes() { return bytes_; }
    std::size_t size() const { return bytes_.size(); }

  private:
    template <typename T>
    void field(const T& value) {
        if constexpr (std::is_same_v<T, bool>) {
            put_bool(value);
        } else if constexpr (std::is_same_v<T, double>) {
            put_double(value);
        } else if constexpr (std::is_integral_v<T>) {
            put(value);
        } else {
            put_bytes(value);
        }
    }

    std::vector<std::uint8_t> bytes_;
};

// Reads what a ByteWriter wrote; running past the end throws StateError naming `what`.
class ByteReader {
  public:
    ByteReader(std::span<const std::uint8_t> bytes, std::string what)
        : bytes_(bytes), what_(std::move(what)) {}

    template <typename Int>
    Int get() {
        const std::span<const std::uint8_t> raw = take(sizeof(Int));
        std::make_unsigned_t<Int> bits = 0;
        for (const std::uint8_t byte : raw) bits = static_cast<decltype(bits)>((bits << 8) | byte);
        return static_cast<Int>(bits);
    }
    bool get_bool() {
        const auto value = get<std::uint8_t>();
        if (value > 1) fail("a flag is " + std::to_string(value));
        return value == 1;
    }
    double get_double() {
        const auto bits = get<std::uint64_t>();
        double value = 0;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    std::span<const std::uint8_t> take(std::size_t count) {
        if (count > bytes_.size() - at_) fail("truncated");
        const std::span<const std::uint8_t> part = bytes_.subspan(at_, count);
        at_ += count;
        return part;
    }
    void fields(auto&... values) { (field(values), ...); }
    std::size_t left() const { return bytes_.size() - at_; }
    // The whole part was read.
    void finish() {
        if (left() != 0) fail(std::to_string(left()) + " bytes too long");
    }
    [[noreturn]] void fail(const std::string& reason) const {
        throw StateError(what_ + ": " + reason);
    }

  private:
    template <typename T>
    void field(T& value) {
        if constexpr (std::is_same_v<T, bool>) {
            value = get_bool();
        } else if constexpr (std::is_same_v<T, double>) {
            value = get_double();
        } else if constexpr (std::is_integral_v<T>) {
            value = get<T>();
        } else {
            const std::span<const std::uint8_t> raw = take(value.size());
            std::copy(raw.begin(), raw.end(), value.begin());
        }
    }

    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
    std::string what_;
};

}  // namespace host
