// The clocks' a * b / c without a 128-bit intermediate, at the edges of each conversion the
// machine makes: zero, around multiples of c, the remainder whose r * b / c is nearest to the
// next integer, the 32- and 64-bit limits, and the largest a whose result still fits. The
// expected values were computed with unbounded integers (Python), not with the formula.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/display_timeline.h"
#include "platform/exact_scale.h"
#include "platform/pit_speaker.h"

namespace {

using platform::scale_exactly;
using platform::timeline::kDotClockHz;

struct ScaleCase {
    std::uint64_t a, expected;
};

struct Conversion {
    const char* name;
    std::uint64_t (*scale)(std::uint64_t);
    std::vector<ScaleCase> cases;
};

constexpr std::uint64_t kBiosTickDots = 65536 * kDotClockHz;

const Conversion kConversions[] = {
    {"dots to PIT ticks",
     &scale_exactly<platform::kPitInputHz, kDotClockHz>,
     {{0u, 0u},
      {1u, 0u},
      {25174999u, 1193181u},
      {25175000u, 1193182u},
      {25175001u, 1193182u},
      {50349999u, 2386363u},
      {774989u, 36730u},
      {310786149989u, 14729868520u},
      {4294967295u, 203562171u},
      {4294967296u, 203562171u},
      {9007199254740993u, 426900815140828u},
      {9223372036854775807u, 437146434704208743u},
      {9223372036854775808u, 437146434704208743u},
      {18446744073707574989u, 874292869408323802u},
      {18446744073709551615u, 874292869408417486u}}},
    {"dots to nanoseconds",
     &scale_exactly<1'000'000'000, kDotClockHz>,
     {{0u, 0u},
      {1u, 39u},
      {205u, 8142u},
      {25174999u, 999999960u},
      {25175000u, 1000000000u},
      {25175001u, 1000000039u},
      {50349999u, 1999999960u},
      {310785375205u, 12345000008142u},
      {4294967295u, 170604460575u},
      {4294967296u, 170604460615u},
      {9007199254740993u, 357783485789115908u},
      {232198391027818980u, 9223372036854775769u},
      {464396782055637961u, 18446744073709551578u}}},
    {"dots to BIOS ticks",
     &scale_exactly<platform::kPitInputHz, kBiosTickDots>,
     {{0u, 0u},
      {1u, 0u},
      {1649868799999u, 1193181u},
      {1649868800000u, 1193182u},
      {1649868800001u, 1193182u},
      {3299737599999u, 2386363u},
      {355408837489u, 257030u},
      {20367985744837489u, 14730088820u},
      {4294967295u, 3106u},
      {4294967296u, 3106u},
      {9007199254740993u, 6513989488u},
      {9223372036854775807u, 6670325236575u},
      {9223372036854775808u, 6670325236575u},
      {18446742893239237489u, 13340649619436u},
      {18446744073709551615u, 13340650473150u}}},
};

TEST(ExactScale, MatchesUnboundedArithmeticAtTheEdgesOfEveryConversion) {
    for (const Conversion& conversion : kConversions) {
        for (const ScaleCase& c : conversion.cases) {
            EXPECT_EQ(conversion.scale(c.a), c.expected) << conversion.name << ", a = " << c.a;
        }
    }
}

}  // namespace
