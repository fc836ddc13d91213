/*
 * Holds the bound Pc's address; bind_machine must run before machine dereferences it.
 */
#include "video/hardware.h"

namespace vosk::hw {

namespace {
platform::Pc* bound_machine = nullptr;
}

void bind_machine(platform::Pc& pc) {
    bound_machine = &pc;
}

platform::Pc& machine() {
    return *bound_machine;
}

}  // namespace vosk::hw
