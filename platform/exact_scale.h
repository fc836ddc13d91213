// a * b / c rounded down, exact as if computed with unbounded integers, in 64-bit arithmetic
// only: the machine's clocks convert dot counts this way, and a 32-bit x86 has no 128-bit type.
//
// With a = q * c + r (0 <= r < c), a * b = q * b * c + r * b, so
//     floor(a * b / c) = q * b + floor(r * b / c).
// r * b < c * b, which the static_assert keeps within 64 bits, and q * b is at most the result.
// So the value is exact for every 64-bit a whose result fits in 64 bits.
#pragma once

#include <cstdint>
#include <limits>

namespace platform {

template <std::uint64_t B, std::uint64_t C>
constexpr std::uint64_t scale_exactly(std::uint64_t a) {
    static_assert(C > 0 && B <= std::numeric_limits<std::uint64_t>::max() / C,
                  "(C - 1) * B must fit in 64 bits");
    return (a / C) * B + (a % C) * B / C;
}

}  // namespace platform
