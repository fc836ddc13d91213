#include "host/libretro/game_fiber.h"

#include <sys/mman.h>

#include <cstdint>
#include <stdexcept>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#define VOSK_FIBER_SWITCH_STARTS(save, bottom, size) \
    __sanitizer_start_switch_fiber(save, bottom, size)
#define VOSK_FIBER_SWITCH_ENDS(save, bottom, size) \
    __sanitizer_finish_switch_fiber(save, bottom, size)
#else
#define VOSK_FIBER_SWITCH_STARTS(save, bottom, size) ((void)(save), (void)(bottom), (void)(size))
#define VOSK_FIBER_SWITCH_ENDS(save, bottom, size) ((void)(save), (void)(bottom), (void)(size))
#endif

namespace host::libretro {
namespace {

// The game's deepest call chain is a few kilobytes; the sanitizers' frames are many times that.
// The pages are only taken as they are touched.
constexpr std::size_t kStackSize = 8 * 1024 * 1024;

}  // namespace

GameFiber::GameFiber(std::function<void()> game) : game_(std::move(game)), stack_size_(kStackSize) {
    stack_ = mmap(nullptr, stack_size_, PROT_READ | PROT_WRITE,
                  MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (stack_ == MAP_FAILED) throw std::runtime_error("no memory for the game's stack");
    getcontext(&fiber_);
    fiber_.uc_stack.ss_sp = stack_;
    fiber_.uc_stack.ss_size = stack_size_;
    fiber_.uc_link = &frontend_;
    // makecontext passes int arguments only: the object's address goes in two halves.
    const auto self = reinterpret_cast<std::uintptr_t>(this);
    makecontext(&fiber_, reinterpret_cast<void (*)()>(&GameFiber::enter), 2,
                static_cast<unsigned>(self >> 32), static_cast<unsigned>(self));
}

GameFiber::~GameFiber() {
    munmap(stack_, stack_size_);
}

void GameFiber::enter(unsigned high, unsigned low) {
    const auto self = static_cast<std::uintptr_t>(high) << 32 | low;
    reinterpret_cast<GameFiber*>(self)->run();
}

void GameFiber::run() {
    VOSK_FIBER_SWITCH_ENDS(nullptr, &frontend_stack_, &frontend_stack_size_);
    game_();
    finished_ = true;
    // Back to the frontend through uc_link, for good: this stack is not switched to again.
    VOSK_FIBER_SWITCH_STARTS(nullptr, frontend_stack_, frontend_stack_size_);
}

void GameFiber::play_turn() {
    if (finished_) return;
    void* fake_stack = nullptr;
    VOSK_FIBER_SWITCH_STARTS(&fake_stack, stack_, stack_size_);
    swapcontext(&frontend_, &fiber_);
    VOSK_FIBER_SWITCH_ENDS(fake_stack, nullptr, nullptr);
}

void GameFiber::end_turn() {
    VOSK_FIBER_SWITCH_STARTS(&fake_stack_, frontend_stack_, frontend_stack_size_);
    swapcontext(&fiber_, &frontend_);
    VOSK_FIBER_SWITCH_ENDS(fake_stack_, &frontend_stack_, &frontend_stack_size_);
}

}  // namespace host::libretro
