// The CPU's path into the four planes: address decoding (chain-4 or planar), the latches that
// every read loads, and write mode 0 (rotate, set/reset, function with the latch, Bit Mask).
#include <stdexcept>

#include "platform/vga.h"
#include "platform/vga_registers.h"

namespace platform {

using namespace vga;

namespace {

constexpr int kPlanes = 4;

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
    const PlaneAccess access = decode(offset, seq_[kSeqMemoryMode], 0x0F);
    for (int p = 0; p < kPlanes; ++p) latches_[p] = planes_[p][access.address];
    const bool chain4 = (seq_[kSeqMemoryMode] & kChain4) != 0;
    return latches_[chain4 ? (offset & 3) : (gc_[kGcReadMapSelect] & 3)];
}

// Write mode 0, per plane: the rotated CPU byte or the plane's set/reset value, combined with the
// latch by the function, then Bit Mask picks each bit from that result (1) or the latch (0).
// With Bit Mask 0 a write stores the latches: the four-pixel copy of the planar modes.
void Vga::write_memory(std::uint16_t offset, std::uint8_t value) {
    if (!memory_window_decoded()) return;
    if (!write_path_checked_) {
        require_modelled_write_path();
        write_path_checked_ = true;
    }
    const PlaneAccess access = decode(offset, seq_[kSeqMemoryMode], seq_[kSeqMapMask] & 0x0F);
    if (access.planes != 0) note_write(access.address);
    const std::uint8_t bit_mask = gc_[kGcBitMask];
    if (bit_mask == 0) {
        // Every bit comes from the latches, whatever the data: the four-pixel copy.
        for (int p = 0; p < kPlanes; ++p) {
            if (access.planes & (1u << p)) planes_[p][access.address] = latches_[p];
        }
        return;
    }
    const std::uint8_t rotated = rotate_right(value, gc_[kGcDataRotate] & kRotateCountMask);
    const auto function = static_cast<Function>((gc_[kGcDataRotate] >> kFunctionShift) & 3);
    for (int p = 0; p < kPlanes; ++p) {
        if ((access.planes & (1u << p)) == 0) continue;
        const bool set_reset_enabled = (gc_[kGcEnableSetReset] >> p) & 1;
        const std::uint8_t set_reset = ((gc_[kGcSetReset] >> p) & 1) ? 0xFF : 0x00;
        const std::uint8_t data = set_reset_enabled ? set_reset : rotated;
        const std::uint8_t result = combine(function, data, latches_[p]);
        planes_[p][access.address] =
            static_cast<std::uint8_t>((result & bit_mask) | (latches_[p] & ~bit_mask));
    }
}

}  // namespace platform
