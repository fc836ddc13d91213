/*
 * Takes a CRC-32 or an Adler-32 further over a buffer with vector instructions when GCC or Clang
 * builds for x86-64; any other build gets the same four functions, with the two queries answering
 * false and the sums handed back unchanged. The sums are compiled for instructions the processor
 * may lack, so a caller has to ask the matching query first. Neither sum tests the size of its
 * data. Nothing is kept between calls: the running sum goes in and comes out.
 */
#include "host/state/checksums_x86.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>

#include <algorithm>
// Switches in the Adler-32 code as well as the CRC-32.
#define VOSK_CRC32_FOLDING 1
#endif

namespace host {

#ifdef VOSK_CRC32_FOLDING

namespace {

// x^k mod P for the reflected polynomial 0xEDB88320, shifted for the folds: 64 bytes ahead
// (x^(512+32), x^(512-32)), 16 bytes ahead (x^(128+32), x^(128-32)), the fold from 64 to 32
// bits (x^64), and Barrett's constants (P itself and floor(x^64 / P)).
constexpr long long kFold64Low = 0x154442bd4;
constexpr long long kFold64High = 0x1c6e41596;
constexpr long long kFold16Low = 0x1751997d0;
constexpr long long kFold16High = 0xccaa009e;
constexpr long long kFold32 = 0x163cd6124;
constexpr long long kPolynomial = 0x1db710641;
constexpr long long kBarrett = 0x1f7011641;

// Moves the remainder ahead by the distance the constants stand for: each 64-bit half is
// multiplied by its own constant, and the two products together are the same value modulo P.
// Addition is XOR here, so `next` joins without carries.
__attribute__((target("pclmul,sse4.1"))) __m128i fold(__m128i remainder, __m128i constants,
                                                      __m128i next) {
    const __m128i low = _mm_clmulepi64_si128(remainder, constants, 0x00);
    const __m128i high = _mm_clmulepi64_si128(remainder, constants, 0x11);
    return _mm_xor_si128(_mm_xor_si128(low, high), next);
}

__m128i load(const std::uint8_t* bytes) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
}

// Lanes 1, 2, 3, 4 become 3, 3, 7, 7 after the first step and 10 in every lane after the second.
__attribute__((target("ssse3"))) std::uint32_t sum_of_lanes(__m128i lanes) {
    lanes = _mm_add_epi32(lanes, _mm_shuffle_epi32(lanes, _MM_SHUFFLE(2, 3, 0, 1)));
    lanes = _mm_add_epi32(lanes, _mm_shuffle_epi32(lanes, _MM_SHUFFLE(1, 0, 3, 2)));
    return static_cast<std::uint32_t>(_mm_cvtsi128_si32(lanes));
}

}  // namespace

bool crc32_folding_available() {
    return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
}

__attribute__((target("pclmul,sse4.1"))) std::uint32_t crc32_fold(
    std::uint32_t crc, std::span<const std::uint8_t> data) {
    const __m128i by_64 = _mm_set_epi64x(kFold64High, kFold64Low);
    const __m128i by_16 = _mm_set_epi64x(kFold16High, kFold16Low);
    const __m128i low_32 = _mm_set_epi32(0, 0, 0, -1);
    const std::uint8_t* bytes = data.data();
    const std::uint8_t* const end = bytes + data.size();

    // The register enters by XOR with the first four bytes, which is how a reflected CRC goes on
    // from earlier data. The four loads come before any test of the size, hence the minimum of 64.
    __m128i r0 = _mm_xor_si128(load(bytes), _mm_cvtsi32_si128(static_cast<int>(crc)));
    __m128i r1 = load(bytes + 16);
    __m128i r2 = load(bytes + 32);
    __m128i r3 = load(bytes + 48);
    // The four remainders do not depend on each other, so their multiplications can overlap in the
    // processor. Of 160 bytes, 64 are loaded above, 64 are folded here in one round and 32 are
    // left for the 16-byte folds.
    for (bytes += 64; end - bytes >= 64; bytes += 64) {
        r0 = fold(r0, by_64, load(bytes));
        r1 = fold(r1, by_64, load(bytes + 16));
        r2 = fold(r2, by_64, load(bytes + 32));
        r3 = fold(r3, by_64, load(bytes + 48));
    }
    __m128i r = fold(fold(fold(r0, by_16, r1), by_16, r2), by_16, r3);
    // With a size that is no multiple of 16 the last load would read past `end`.
    for (; bytes < end; bytes += 16) r = fold(r, by_16, load(bytes));

    // 128 bits to 64 (with 32 zero bits after them), to 32, then Barrett's reduction.
    r = _mm_xor_si128(_mm_srli_si128(r, 8), _mm_clmulepi64_si128(r, by_16, 0x10));
    const __m128i by_32 = _mm_cvtsi64_si128(kFold32);
    r = _mm_xor_si128(_mm_srli_si128(r, 4),
                      _mm_clmulepi64_si128(_mm_and_si128(r, low_32), by_32, 0x00));
    const __m128i barrett = _mm_set_epi64x(kBarrett, kPolynomial);
    __m128i quotient = _mm_clmulepi64_si128(_mm_and_si128(r, low_32), barrett, 0x10);
    quotient = _mm_clmulepi64_si128(_mm_and_si128(quotient, low_32), barrett, 0x00);
    return static_cast<std::uint32_t>(_mm_extract_epi32(_mm_xor_si128(r, quotient), 1));
}

bool adler32_vector_available() {
    return __builtin_cpu_supports("ssse3");
}

// Each block of 32 bytes adds its sum to a (the byte sums of the two halves, by SAD against
// zero) and to b 32 times a before it plus the bytes weighted 32 down to 1 (multiply-adds).
// The sums stay within 32 bits for 173 blocks (5,536 bytes), after which they are reduced.
__attribute__((target("ssse3"))) std::uint32_t adler32_vector(std::uint32_t adler,
                                                              std::span<const std::uint8_t> data) {
    constexpr std::uint32_t kModulus = 65521;
    constexpr std::size_t kBlocksAtOnce = 173;
    const __m128i weights_high =
        _mm_setr_epi8(32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17);
    const __m128i weights_low =
        _mm_setr_epi8(16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1);
    const __m128i zero = _mm_setzero_si128();
    const __m128i ones = _mm_set1_epi16(1);
    std::uint32_t a = adler & 0xFFFF;
    std::uint32_t b = adler >> 16;
    const std::uint8_t* bytes = data.data();
    for (std::size_t blocks_left = data.size() / 32; blocks_left > 0;) {
        const std::size_t blocks = std::min(blocks_left, kBlocksAtOnce);
        blocks_left -= blocks;
        // The a from before this round counts once in every block, so it goes in times `blocks`;
        // a_sums holds only what the round adds. With a = 1 and 2 blocks, a_before starts at 2,
        // and the shift by 5 below makes that 64 in b.
        __m128i a_before = _mm_cvtsi32_si128(static_cast<int>(a * blocks));
        __m128i b_sums = _mm_cvtsi32_si128(static_cast<int>(b));
        __m128i a_sums = zero;
        for (std::size_t block = 0; block < blocks; ++block, bytes += 32) {
            const __m128i first = load(bytes);
            const __m128i second = load(bytes + 16);
            // Has to come before this block's bytes join a_sums: their share in b comes from the
            // weights, and the other order would add them 32 times more.
            a_before = _mm_add_epi32(a_before, a_sums);
            a_sums = _mm_add_epi32(a_sums, _mm_sad_epu8(first, zero));
            a_sums = _mm_add_epi32(a_sums, _mm_sad_epu8(second, zero));
            // A pair comes to at most 255 * (32 + 31) = 16,065, so the 16-bit sums do not
            // saturate.
            b_sums =
                _mm_add_epi32(b_sums, _mm_madd_epi16(_mm_maddubs_epi16(first, weights_high), ones));
            b_sums =
                _mm_add_epi32(b_sums, _mm_madd_epi16(_mm_maddubs_epi16(second, weights_low), ones));
        }
        b_sums = _mm_add_epi32(b_sums, _mm_slli_epi32(a_before, 5));
        a = (a + sum_of_lanes(a_sums)) % kModulus;
        b = sum_of_lanes(b_sums) % kModulus;
    }
    return b << 16 | a;
}

#else

bool crc32_folding_available() {
    return false;
}

// Never called: without the instructions there is nothing to do it with.
std::uint32_t crc32_fold(std::uint32_t crc, std::span<const std::uint8_t>) {
    return crc;
}

bool adler32_vector_available() {
    return false;
}

std::uint32_t adler32_vector(std::uint32_t adler, std::span<const std::uint8_t>) {
    return adler;
}

#endif

}  // namespace host
