// The game's stack and the frontend's take turns exactly where the code says.
#include "host/libretro/game_fiber.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace host::libretro {
namespace {

TEST(GameFiber, TurnsAlternateAndTheGameKeepsItsStack) {
    std::string order;
    GameFiber* self = nullptr;
    GameFiber fiber([&] {
        int depth_marker = 41;  // lives on the fiber's stack across the turns
        for (char c : std::string("abc")) {
            order += c;
            self->end_turn();
            ++depth_marker;
        }
        // An exception thrown and caught on the fiber's own stack, as the game's power-off is.
        try {
            throw std::runtime_error("off");
        } catch (const std::runtime_error&) {
            order += depth_marker == 44 ? "!" : "?";
        }
    });
    self = &fiber;
    for (int turn = 0; turn < 4; ++turn) {
        EXPECT_FALSE(fiber.finished());
        order += '.';
        fiber.play_turn();
    }
    EXPECT_TRUE(fiber.finished());
    fiber.play_turn();  // a finished game takes no more turns
    EXPECT_EQ(order, ".a.b.c.!");
}

}  // namespace
}  // namespace host::libretro
