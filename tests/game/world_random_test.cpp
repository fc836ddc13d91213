// The C standard's portable example generator. The expectations are its published values and the
// arithmetic of a linear congruential generator, not the generator's formula typed again.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "world/random.h"

namespace {

// The first draws after seeding with 1, as the standard's example rand() gives them.
TEST(WorldRandom, SeedOneGivesTheStandardExampleSequence) {
    const std::vector<int> published = {16838, 5758, 10113, 17515, 31051, 5627,
                                        23010, 7419, 16212, 4086,  2749,  12767};
    vosk::random_seed(1);
    std::vector<int> drawn;
    for (std::size_t n = 0; n < published.size(); ++n) drawn.push_back(vosk::random_draw());
    EXPECT_EQ(drawn, published);
}

// n draws apply the step x -> a * x + c n times, which is one affine map x -> A * x + C. It is
// built here by doubling (the composition of a map with itself), in 64-bit arithmetic reduced
// modulo 2^32 at the end of each doubling, so an error in the game's 32-bit wrap shows.
struct Affine {
    std::uint64_t a, c;
};
Affine compose(Affine first, Affine then) {
    return {(then.a * first.a) % (1ull << 32), (then.a * first.c + then.c) % (1ull << 32)};
}
std::uint32_t state_after(std::uint32_t seed, std::uint64_t draws) {
    Affine result{1, 0};
    Affine power{1103515245, 12345};
    for (; draws != 0; draws >>= 1) {
        if ((draws & 1) != 0) result = compose(result, power);
        power = compose(power, power);
    }
    return static_cast<std::uint32_t>((result.a * seed + result.c) % (1ull << 32));
}

TEST(WorldRandom, TheStateAfterManyDrawsIsTheJumpAhead) {
    for (std::uint16_t seed : {0, 1, 2, 42, 4242, 32768, 65535}) {
        SCOPED_TRACE(seed);
        vosk::random_seed(seed);
        EXPECT_EQ(vosk::random_state, seed);  // the upper half is 0
        for (std::uint64_t n = 1; n <= 1000; ++n) {
            const int drawn = vosk::random_draw();
            ASSERT_EQ(vosk::random_state, state_after(seed, n)) << "draw " << n;
            ASSERT_EQ(drawn, static_cast<int>(vosk::random_state >> 16) & 0x7FFF) << "draw " << n;
        }
    }
}

// The step's own fixed facts: from state 0 the first state is c, and a full period of 2^32
// follows from c odd and a - 1 divisible by 4 (Hull and Dobell), so the jump of 2^32 is the
// identity.
TEST(WorldRandom, TheJumpAheadAgreesWithTheGeneratorsKnownFacts) {
    EXPECT_EQ(state_after(0, 1), 12345u);
    EXPECT_EQ(state_after(12345, 1ull << 32), 12345u);
    EXPECT_NE(state_after(12345, 1ull << 31), 12345u);
}

TEST(WorldRandom, ReseedingReplacesAStateWithAnUpperHalf) {
    vosk::random_seed(7);
    for (int n = 0; n < 10; ++n) vosk::random_draw();
    ASSERT_GT(vosk::random_state, 0xFFFFu);
    vosk::random_seed(7);
    EXPECT_EQ(vosk::random_state, 7u);
}

}  // namespace
