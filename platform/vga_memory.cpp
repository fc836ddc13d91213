// The CPU's path into the four planes: address decoding (chain-4 or planar), the latches that
// every read loads, and write mode 0 (rotate, set/reset, function with the latch, Bit Mask).
#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "platform/vga.h"
#include "platform/vga_registers.h"

namespace platform {

using namespace vga;

namespace {

constexpr int kPlanes = 4;
constexpr std::uint8_t kAllPlanes = 0x0F;

enum class Function { Replace = 0, And = 1, Or = 2, Xor = 3 };

std::uint8_t rotate_right(std::uint8_t value, int count) {
    return static_cast<std::uint8_t>((value >> count) | (value << ((8 - count) & 7)));
}

std::uint8_t combine(Function function, std::uint8_t data, std::uint8_t latch) {
    switch (function) {
        case Function::And:
            return data & latch;
        case Function::Or:
            return data | latch;
        case Function::Xor:
            return data ^ latch;
        case Function::Replace:
            break;
    }
    return data;
}

// Chain-4: the two low address bits choose the plane and the plane address takes the CPU address
// with A15-A14 moved into its two low bits. That is the same rotation the CRTC's doubleword mode
// applies to its address counter, so a chained picture reads back as 4 pixels per address step.
struct PlaneAccess {
    std::uint8_t planes;  // bit p set: plane p is addressed
    std::uint16_t address;
};

PlaneAccess decode(std::uint16_t offset, std::uint8_t memory_mode, std::uint8_t planes) {
    if ((memory_mode & kChain4) == 0) return {planes, offset};
    const auto plane_bit = static_cast<std::uint8_t>(1u << (offset & 3));
    const auto address = static_cast<std::uint16_t>((offset & ~3u) | (offset >> 14));
    return {static_cast<std::uint8_t>(planes & plane_bit), address};
}

// Odd/even addressing, the text modes' interleave of planes 0 and 1, is not modelled; the text
// modes map their window at B8000h, out of A000's reach, so only a program mixing the two gets
// here.
void require_modelled_addressing(std::uint8_t memory_mode) {
    if ((memory_mode & (kChain4 | kOddEvenOff)) == 0) {
        throw std::logic_error("VGA: odd/even addressing at A000 is not modelled; memory mode = " +
                               hex_byte(memory_mode));
    }
}

}  // namespace

// Graphics Misc bits 2-3 place the window: 0 = A0000h-BFFFFh, 1 = A0000h-AFFFFh, 2 and 3 are the
// B0000h/B8000h text windows, which leave A000 unanswered.
bool Vga::memory_window_decoded() const {
    return ((gc_[kGcMisc] >> kMemoryMapShift) & 3) <= 1;
}

void Vga::require_modelled_read_path() const {
    if ((gc_[kGcMode] & kReadMode1) != 0) {
        throw std::logic_error("VGA: read mode 1 (colour compare) is not modelled; GC mode = " +
                               hex_byte(gc_[kGcMode]));
    }
    require_modelled_addressing(seq_[kSeqMemoryMode]);
}

void Vga::require_modelled_write_path() const {
    const int write_mode = gc_[kGcMode] & kWriteModeMask;
    if (write_mode != 0) {
        throw std::logic_error(
            "VGA: write mode " + std::to_string(write_mode) +
            " is not modelled (only write mode 0 is); GC mode = " + hex_byte(gc_[kGcMode]));
    }
    require_modelled_addressing(seq_[kSeqMemoryMode]);
}

// Read mode 0: all four latches take the addressed byte of their plane; the CPU gets one of
// them, picked by the address in chain-4 and by Read Map Select otherwise.
std::uint8_t Vga::read_memory(std::uint16_t offset) {
    if (!memory_window_decoded()) return 0xFF;
    if (!read_path_checked_) {
        require_modelled_read_path();
        read_path_checked_ = true;
    }
    const PlaneAccess access = decode(offset, seq_[kSeqMemoryMode], kAllPlanes);
    latches_ = memory_[access.address];
    const bool chain4 = (seq_[kSeqMemoryMode] & kChain4) != 0;
    return latches_[chain4 ? (offset & 3) : (gc_[kGcReadMapSelect] & 3)];
}

// Write mode 0, per plane: the rotated CPU byte or the plane's set/reset value, combined with the
// latch by the function, then Bit Mask picks each bit from that result (1) or the latch (0).
std::uint8_t Vga::plane_write_result(int plane, std::uint8_t rotated) const {
    const std::uint8_t bit_mask = gc_[kGcBitMask];
    const auto function = static_cast<Function>((gc_[kGcDataRotate] >> kFunctionShift) & 3);
    const bool set_reset_enabled = (gc_[kGcEnableSetReset] >> plane) & 1;
    const std::uint8_t set_reset = ((gc_[kGcSetReset] >> plane) & 1) ? 0xFF : 0x00;
    const std::uint8_t data = set_reset_enabled ? set_reset : rotated;
    const std::uint8_t result = combine(function, data, latches_[plane]);
    return static_cast<std::uint8_t>((result & bit_mask) | (latches_[plane] & ~bit_mask));
}

bool Vga::writes_cpu_byte_as_is() const {
    return gc_[kGcBitMask] == 0xFF && gc_[kGcDataRotate] == 0 &&
           (gc_[kGcEnableSetReset] & 0x0F) == 0;
}

std::uint8_t Vga::rotated_cpu_byte(std::uint8_t value) const {
    return rotate_right(value, gc_[kGcDataRotate] & kRotateCountMask);
}

// With Bit Mask 0 a write stores the latches: the four-pixel copy of the planar modes.
void Vga::write_memory(std::uint16_t offset, std::uint8_t value) {
    if (!memory_window_decoded()) return;
    if (!write_path_checked_) {
        require_modelled_write_path();
        write_path_checked_ = true;
    }
    const PlaneAccess access = decode(offset, seq_[kSeqMemoryMode], seq_[kSeqMapMask] & kAllPlanes);
    if (access.planes != 0) note_write(access.address);
    if (gc_[kGcBitMask] == 0) {
        // Every bit comes from the latches, whatever the data: the four-pixel copy.
        for (int p = 0; p < kPlanes; ++p) {
            if (access.planes & (1u << p)) memory_[access.address][p] = latches_[p];
        }
        return;
    }
    if (writes_cpu_byte_as_is()) {
        // Bit Mask FFh, no rotation, no function, no set/reset: how pixels are drawn.
        for (int p = 0; p < kPlanes; ++p) {
            if (access.planes & (1u << p)) memory_[access.address][p] = value;
        }
        return;
    }
    const std::uint8_t rotated = rotated_cpu_byte(value);
    for (int p = 0; p < kPlanes; ++p) {
        if (access.planes & (1u << p)) memory_[access.address][p] = plane_write_result(p, rotated);
    }
}

// --- string instructions ---------------------------------------------------------------------
//
// The string instructions' side of the memory path: a run of reads and writes with nothing else
// in between. In the planar modes, with Bit Mask 0, each byte of a move stores in every enabled
// plane what its read just latched from the same plane, and each byte of a fill stores the same
// value per plane (a fill reads nothing, so the latches hold still). Both are then copies of
// whole memory words, which is what drawing code spends most of its time on. Everything else
// goes byte by byte through read_memory and write_memory.

namespace {

constexpr std::uint32_t kOffsets = 0x10000;
constexpr std::uint32_t kShortRun = 16;

std::uint16_t advance(std::uint16_t offset, std::uint32_t count, int step) {
    return static_cast<std::uint16_t>(offset + static_cast<std::int64_t>(step) * count);
}

// Bytes from offset on, stepping by step, before the offset wraps around 64 KiB.
std::uint32_t bytes_before_wrap(std::uint16_t offset, int step) {
    return step > 0 ? kOffsets - offset : offset + 1u;
}

// The lowest offset a run touches.
std::uint16_t run_low(std::uint16_t first, std::uint32_t count, int step) {
    return step > 0 ? first : static_cast<std::uint16_t>(first - (count - 1));
}

// A copy in order reads a byte it has already written only when the destination runs ahead
// of the source by less than the length; a plain memmove would then differ from the loop.
bool reads_own_writes(std::uint16_t dst, std::uint16_t src, std::uint32_t count, int step) {
    const std::int32_t ahead = step > 0 ? dst - src : src - dst;
    return ahead > 0 && static_cast<std::uint32_t>(ahead) < count;
}

}  // namespace

// Planar addressing in a decoded window, with both paths already found modelled: then an
// address is the same in every plane and the checks of the first access have been made.
bool Vga::planar_paths_ready() const {
    return memory_window_decoded() && read_path_checked_ && write_path_checked_ &&
           (seq_[kSeqMemoryMode] & kChain4) == 0;
}

void Vga::note_write_run(std::uint16_t first, std::uint32_t count, int step) {
    if ((seq_[kSeqMapMask] & kAllPlanes) == 0 || count == 0) return;
    const std::uint16_t low = run_low(first, count, step);
    note_write(low);
    note_write(static_cast<std::uint16_t>(low + (count - 1)));
}

// Neither offset wraps inside the run, and no byte is read after the run wrote it. The latches
// end up holding the last word read, which the run had not changed yet.
void Vga::copy_latched_run(std::uint16_t dst, std::uint16_t src, std::uint32_t count, int step) {
    const std::uint8_t map_mask = seq_[kSeqMapMask] & kAllPlanes;
    latches_ = memory_[advance(src, count - 1, step)];
    if (map_mask == kAllPlanes && count > kShortRun) {
        std::memmove(&memory_[run_low(dst, count, step)], &memory_[run_low(src, count, step)],
                     count * sizeof(MemoryWord));
    } else {
        // A tile row, or planes that keep their bytes: word by word in the move's own order.
        for (std::uint32_t n = 0; n < count; ++n) {
            MemoryWord& to = memory_[advance(dst, n, step)];
            const MemoryWord& from = memory_[advance(src, n, step)];
            if (map_mask == kAllPlanes) {
                to = from;
                continue;
            }
            for (int p = 0; p < kPlanes; ++p) {
                if (map_mask & (1u << p)) to[p] = from[p];
            }
        }
    }
    note_write_run(dst, count, step);
}

void Vga::move_memory(std::uint16_t dst, std::uint16_t src, std::uint32_t count, int step) {
    while (count > 0) {
        std::uint32_t run = 1;
        if (planar_paths_ready() && gc_[kGcBitMask] == 0) {
            run = std::min({count, bytes_before_wrap(dst, step), bytes_before_wrap(src, step)});
        }
        if (run > 1 && !reads_own_writes(dst, src, run, step)) {
            copy_latched_run(dst, src, run, step);
        } else {
            for (std::uint32_t n = 0; n < run; ++n) {
                write_memory(advance(dst, n, step), read_memory(advance(src, n, step)));
            }
        }
        dst = advance(dst, run, step);
        src = advance(src, run, step);
        count -= run;
    }
}

void Vga::fill_memory(std::uint16_t dst, std::uint8_t value, std::uint32_t count, int step) {
    // The first write checks the path; without a decoded window no write lands at all.
    while (count > 0 && !(memory_window_decoded() && write_path_checked_ &&
                          (seq_[kSeqMemoryMode] & kChain4) == 0)) {
        write_memory(dst, value);
        dst = advance(dst, 1, step);
        --count;
    }
    const std::uint8_t map_mask = seq_[kSeqMapMask] & kAllPlanes;
    const std::uint8_t rotated = rotated_cpu_byte(value);
    MemoryWord stored{};
    for (int p = 0; p < kPlanes; ++p) stored[p] = plane_write_result(p, rotated);
    while (count > 0) {
        const std::uint32_t run = std::min(count, bytes_before_wrap(dst, step));
        MemoryWord* const low = &memory_[run_low(dst, run, step)];
        if (map_mask == kAllPlanes &&
            stored == MemoryWord{stored[0], stored[0], stored[0], stored[0]}) {
            std::memset(low, stored[0], run * sizeof(MemoryWord));  // a clear
        } else if (map_mask == kAllPlanes) {
            std::fill(low, low + run, stored);
        } else {
            for (MemoryWord* word = low; word != low + run; ++word) {
                for (int p = 0; p < kPlanes; ++p) {
                    if (map_mask & (1u << p)) (*word)[p] = stored[p];
                }
            }
        }
        note_write_run(dst, run, step);
        dst = advance(dst, run, step);
        count -= run;
    }
}

}  // namespace platform
