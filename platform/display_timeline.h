// The CRT timing of the 400-line modes (mode 13h double-scans 200 rows): 449 lines of 800 dots at
// 25.175 MHz, about 70.086 frames a second. Time zero is the first dot of scan line 0.
#pragma once

#include <cstdint>

namespace platform::timeline {

constexpr std::uint64_t kDotClockHz = 25'175'000;
constexpr std::uint64_t kDotsPerLine = 800;
constexpr std::uint64_t kLinesPerFrame = 449;
constexpr std::uint64_t kDotsPerFrame = kDotsPerLine * kLinesPerFrame;
constexpr std::uint64_t kActiveLines = 400;
constexpr std::uint64_t kActiveDotsPerLine = 640;
// The vertical sync pulse: lines 412 and 413. Input status 1 bit 3 is set during it.
constexpr std::uint64_t kRetraceFirstLine = 412;
constexpr std::uint64_t kRetraceLines = 2;
constexpr std::uint64_t kRetraceStart = kRetraceFirstLine * kDotsPerLine;
constexpr std::uint64_t kRetraceEnd = (kRetraceFirstLine + kRetraceLines) * kDotsPerLine;

constexpr std::uint64_t dots_from_seconds(double s) {
    return static_cast<std::uint64_t>(s * kDotClockHz);
}

constexpr bool in_vertical_retrace(std::uint64_t t) {
    const std::uint64_t in_frame = t % kDotsPerFrame;
    return in_frame >= kRetraceStart && in_frame < kRetraceEnd;
}

// Input status 1 bit 0: set whenever the beam is not drawing pixels (horizontal or vertical blank).
constexpr bool display_disabled(std::uint64_t t) {
    const std::uint64_t in_frame = t % kDotsPerFrame;
    return in_frame / kDotsPerLine >= kActiveLines || in_frame % kDotsPerLine >= kActiveDotsPerLine;
}

// Dot time at which retrace number n (n >= 1) begins.
constexpr std::uint64_t retrace_start(std::uint64_t n) {
    return kRetraceStart + (n - 1) * kDotsPerFrame;
}

// How many retraces have begun at or before time t.
constexpr std::uint64_t retraces_begun_by(std::uint64_t t) {
    return t < kRetraceStart ? 0 : (t - kRetraceStart) / kDotsPerFrame + 1;
}

// The first time after t at which the retrace bit changes.
constexpr std::uint64_t next_retrace_edge(std::uint64_t t) {
    const std::uint64_t base = t - t % kDotsPerFrame;
    const std::uint64_t in_frame = t % kDotsPerFrame;
    if (in_frame < kRetraceStart) return base + kRetraceStart;
    if (in_frame < kRetraceEnd) return base + kRetraceEnd;
    return base + kDotsPerFrame + kRetraceStart;
}

}  // namespace platform::timeline
