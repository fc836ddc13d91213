#include "world/random.h"

namespace vosk {

void random_seed(std::uint16_t seed) {
    random_state = seed;
}

// Unsigned 32-bit arithmetic: the product wraps modulo 2^32, as the 16-bit compiler's long did.
std::int16_t random_draw() {
    random_state = random_state * 1103515245u + 12345u;
    return static_cast<std::int16_t>((random_state >> 16) & 0x7FFF);
}

}  // namespace vosk
