// A frame's pixels as one number (FNV-1a over the 32-bit pixels), for tests that compare many
// frames or keep one per retrace.
#pragma once

#include <cstdint>

#include "platform/frame.h"

namespace host_test {

inline std::uint64_t frame_hash(const platform::Frame& frame) {
    std::uint64_t hash = 1469598103934665603ull;
    for (const std::uint32_t pixel : frame.pixels) hash = (hash ^ pixel) * 1099511628211ull;
    return hash;
}

}  // namespace host_test
