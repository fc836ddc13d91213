/*
 * Hands visit_game_state a visitor that assigns each listed variable its load value, plain values
 * and pointers alike; ranges and pointer tables play no part.
 */
#include "shell/reset.h"

#include "shell/visit_state.h"

namespace vosk {
namespace {

struct PutLoadValue {
    template <typename T>
    void value(const char*, T& variable, const T& load, const vosk::Range&) {
        variable = load;
    }
    template <typename T, typename Table>
    void pointer(const char*, T& variable, const T& load, const Table&) {
        variable = load;
    }
};

}  // namespace

void reset_to_load_state() {
    visit_game_state(PutLoadValue{});
}

}  // namespace vosk
