// REP MOVSB and REP STOSB over video memory. The loop they stand for costs a memory cycle per
// access and lets the display and the keyboard in between any two accesses; so the run is cut
// where a retrace falls due or an interrupt would be taken, those accesses go one at a time
// exactly as the loop makes them, and the quiet stretches between go to the VGA in one piece.
#include <algorithm>

#include "platform/pc.h"

namespace platform {

namespace {

constexpr std::uint32_t kMoveCycles = 2;  // a read, then a write
constexpr std::uint32_t kFillCycles = 1;

int step_of(Pc::Direction direction) {
    return direction == Pc::Direction::Up ? +1 : -1;
}

std::uint16_t advance(std::uint16_t offset, std::uint32_t count, int step) {
    return static_cast<std::uint16_t>(offset + static_cast<std::int64_t>(step) * count);
}

}  // namespace

// The last cycle of byte b ends at now + b * cost; a retrace due at or before it fires there.
std::uint32_t Pc::quiet_string_bytes(std::uint32_t cycles_per_byte, std::uint32_t wanted) const {
    if (string_moves_ == StringMoves::ByteLoop) return 0;
    if (interrupt_flag_ && !in_handler_ && keyboard_.irq_pending()) return 0;
    const std::uint64_t now = time_->now();
    const std::uint64_t byte_dots = cycles_per_byte * kVramCostDots;
    if (now + wanted * byte_dots < next_retrace_at_) return wanted;  // the common case
    if (now >= next_retrace_at_) return 0;
    return static_cast<std::uint32_t>((next_retrace_at_ - now - 1) / byte_dots);
}

void Pc::vram_move(std::uint16_t dst, std::uint16_t src, std::uint16_t count, Direction direction) {
    const int step = step_of(direction);
    for (std::uint32_t left = count; left > 0;) {
        std::uint32_t run = quiet_string_bytes(kMoveCycles, left);
        if (run == 0) {
            const std::uint8_t value = vram_read(src);
            vram_write(dst, value);
            run = 1;
        } else {
            last_call_was_status_read_ = false;
            time_->spend(run * kMoveCycles * kVramCostDots);
            vga_.move_memory(dst, src, run, step);
        }
        dst = advance(dst, run, step);
        src = advance(src, run, step);
        left -= run;
    }
}

void Pc::vram_fill(std::uint16_t dst, std::uint8_t value, std::uint16_t count,
                   Direction direction) {
    const int step = step_of(direction);
    for (std::uint32_t left = count; left > 0;) {
        std::uint32_t run = quiet_string_bytes(kFillCycles, left);
        if (run == 0) {
            vram_write(dst, value);
            run = 1;
        } else {
            last_call_was_status_read_ = false;
            time_->spend(run * kFillCycles * kVramCostDots);
            vga_.fill_memory(dst, value, run, step);
        }
        dst = advance(dst, run, step);
        left -= run;
    }
}

}  // namespace platform
