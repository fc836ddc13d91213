// For tests that drive the window's steps by hand, never to a frame's end: no state is taken.
#pragma once

#include <stdexcept>

#include "host/timeline/timeline.h"

namespace host {

struct NoStates final : TimelineMachine {
    std::vector<std::uint8_t> save_state() override { throw std::logic_error("no states"); }
    std::uint64_t state_retrace(std::span<const std::uint8_t>) override { return 0; }
    void load_state(std::span<const std::uint8_t>) override {}
};

}  // namespace host
