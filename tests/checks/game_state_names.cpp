// Prints the name of every variable in the game's state lists, one a line, for the check that no
// variable lives outside them (game_state_check.cmake).
#include <cstdio>

#include "shell/visit_state.h"

namespace {

struct PrintName {
    template <typename T>
    void value(const char* name, T&, const T&, const vosk::Range&) {
        std::printf("%s\n", name);
    }
    template <typename T, typename Table>
    void pointer(const char* name, T&, const T&, const Table&) {
        std::printf("%s\n", name);
    }
};

}  // namespace

int main() {
    vosk::visit_game_state(PrintName{});
    return 0;
}
