#include <gtest/gtest.h>

#include <vector>

#include "world/random.h"
#include "world_harness.h"

namespace {

TEST(WorldRandom, SeedOneStartsWithTheStandardsFirstValue) {
    vosk::random_seed(1);
    EXPECT_EQ(vosk::random_draw(), 16838);
}

TEST(WorldRandom, DrawsFollowTheFormulaForEverySeed) {
    for (std::uint16_t seed : {0, 1, 2, 42, 4242, 32768, 65535}) {
        SCOPED_TRACE(seed);
        vosk::random_seed(seed);
        EXPECT_EQ(vosk::random_state, seed);  // the upper half is 0
        world_test::ReferenceRandom reference(seed);
        for (int n = 0; n < 1000; ++n) {
            const int expected = reference.draw();
            ASSERT_EQ(vosk::random_draw(), expected) << "draw " << n;
            ASSERT_EQ(vosk::random_state, reference.state);
        }
    }
}

TEST(WorldRandom, ReseedingReplacesAStateWithAnUpperHalf) {
    vosk::random_seed(7);
    for (int n = 0; n < 10; ++n) vosk::random_draw();
    ASSERT_GT(vosk::random_state, 0xFFFFu);
    vosk::random_seed(7);
    EXPECT_EQ(vosk::random_state, 7u);
}

}  // namespace
