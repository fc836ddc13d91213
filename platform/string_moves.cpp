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

}  // namespace

// The last cycle of byte b ends at now + b * cost; a retrace due at or before it fires there.
inline std::uint32_t Pc::quiet_string_bytes(std::uint32_t cycles_per_byte,
                                            std::uint32_t wanted) const {
    if (string_moves_ == StringMoves::ByteLoop) return 0;
    if (state_.interrupt_flag && !state_.in_handler && keyboard_.irq_pending()) return 0;
    const std::uint64_t now = time_->now();
    const std::uint64_t byte_dots = cycles_per_byte * kVramCostDots;
    if (now + wanted * byte_dots < next_retrace_at_) return wanted;  // the common case
    if (now >= next_retrace_at_) return 0;
    return static_cast<std::uint32_t>((next_retrace_at_ - now - 1) / byte_dots);
}

// Byte n of the instruction goes the loop's way, one access at a time, whenever something could
// happen next to it; a quiet stretch of bytes goes to the VGA whole, with its time spent at once.
template <typename OneByte, typename Stretch>
void Pc::run_string_instruction(std::uint32_t cycles_per_byte, std::uint16_t count,
                                OneByte one_byte, Stretch stretch) {
    for (std::uint32_t done = 0; done < count;) {
        std::uint32_t run = quiet_string_bytes(cycles_per_byte, count - done);
        if (run == 0) {
            one_byte(done);
            run = 1;
        } else {
            state_.last_call_was_status_read = false;
            time_->spend(run * cycles_per_byte * kVramCostDots);
            stretch(done, run);
        }
        done += run;
    }
}

void Pc::vram_move(std::uint16_t dst, std::uint16_t src, std::uint16_t count, Direction direction) {
    const int step = step_of(direction);
    run_string_instruction(
        kMoveCycles, count,
        [&](std::uint32_t n) {
            const std::uint8_t value = vram_read(advance_offset(src, n, step));
            vram_write(advance_offset(dst, n, step), value);
        },
        [&](std::uint32_t n, std::uint32_t run) {
            vga_.move_memory(advance_offset(dst, n, step), advance_offset(src, n, step), run, step);
        });
}

void Pc::vram_fill(std::uint16_t dst, std::uint8_t value, std::uint16_t count,
                   Direction direction) {
    const int step = step_of(direction);
    run_string_instruction(
        kFillCycles, count,
        [&](std::uint32_t n) { vram_write(advance_offset(dst, n, step), value); },
        [&](std::uint32_t n, std::uint32_t run) {
            vga_.fill_memory(advance_offset(dst, n, step), value, run, step);
        });
}

}  // namespace platform
