#include "host/ahead/game_memory.h"

#include <cstring>

#include "shell/trace.h"
#include "shell/visit_state.h"
#include "video/hardware.h"

namespace host {
namespace {

// Every variable, value or pointer, is its own bytes.
template <typename Copy>
struct EveryVariable {
    Copy copy;
    template <typename T>
    void value(const char* /*name*/, T& variable, const T& /*load*/, const vosk::Range&) {
        copy(&variable, sizeof variable);
    }
    template <typename T, typename Table>
    void pointer(const char* /*name*/, T& variable, const T& /*load*/, const Table& /*table*/) {
        copy(&variable, sizeof variable);
    }
};

template <typename Copy>
void visit_every_variable(Copy copy) {
    vosk::visit_game_state(EveryVariable<Copy>{copy});
}

}  // namespace

// The variables are always the same: the first snapshot sizes the bytes, every next one only
// copies them (a snapshot is taken every pass).
void GameMemory::take() {
    if (bytes_.empty()) {
        std::size_t size = 0;
        visit_every_variable([&size](const void*, std::size_t bytes) { size += bytes; });
        bytes_.resize(size);
    }
    std::byte* next = bytes_.data();
    visit_every_variable([&next](const void* variable, std::size_t size) {
        std::memcpy(next, variable, size);
        next += size;
    });
}

void GameMemory::put_back() const {
    const std::byte* next = bytes_.data();
    if (next == nullptr) return;
    visit_every_variable([&next](void* variable, std::size_t size) {
        std::memcpy(variable, next, size);
        next += size;
    });
}

GameAside::GameAside()
    : machine_(vosk::hw::bound_machine), listener_(vosk::current_trace_listener()) {
    game_.take();
}

GameAside::~GameAside() {
    game_.put_back();
    if (machine_ != nullptr) vosk::hw::bind_machine(*machine_);
    vosk::set_trace_listener(listener_);
}

}  // namespace host
