// The CPU's path into the four planes: address decoding (chain-4 or planar), the latches that
// every read loads, and write mode 0 (rotate, set/reset, function with the latch, Bit Mask).
//
// The registers are decoded into a read path and a write path when one of them changes; a byte
// that goes through only follows what was decoded. The four planes of an address are one 32-bit
// word here: the ALU works on all four at once and one masked store lets the planes Map Mask
// enables take their byte.
#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "platform/vga.h"
#include "platform/vga_registers.h"

namespace platform {

using namespace vga;

namespace {

using PlaneWord = std::uint32_t;
using PlaneBytes = std::array<std::uint8_t, 4>;

// std::bit_cast, which the page's older libc++ lacks; the builtin is what it is made of.
template <typename To, typename From>
constexpr To bit_cast(const From& from) {
    static_assert(sizeof(To) == sizeof(From));
    return __builtin_bit_cast(To, from);
}

PlaneWord word_of(const PlaneBytes& bytes) {
    return bit_cast<PlaneWord>(bytes);
}

// The same byte in every plane (the order of the bytes in the word does not matter for it).
constexpr PlaneWord in_every_plane(std::uint8_t value) {
    return value * PlaneWord{0x01010101};
}

// A register's plane bits 0-3 as a mask word: FFh in the byte of each plane whose bit is set.
constexpr std::array<PlaneWord, 16> kPlaneMasks = [] {
    std::array<PlaneWord, 16> masks{};
    for (int bits = 0; bits < 16; ++bits) {
        PlaneBytes bytes{};
        for (int p = 0; p < 4; ++p) bytes[p] = (bits >> p) & 1 ? 0xFF : 0x00;
        masks[bits] = bit_cast<PlaneWord>(bytes);
    }
    return masks;
}();
constexpr PlaneWord kEveryPlane = kPlaneMasks[kPlaneBits];

std::uint8_t rotate_right(std::uint8_t value, int count) {
    return static_cast<std::uint8_t>((value >> count) | (value << ((8 - count) & 7)));
}

PlaneWord combine(AluFunction function, PlaneWord data, PlaneWord latches) {
    switch (function) {
        case AluFunction::And:
            return data & latches;
        case AluFunction::Or:
            return data | latches;
        case AluFunction::Xor:
            return data ^ latches;
        case AluFunction::Replace:
            break;
    }
    return data;
}

// Chain-4: the two low address bits choose the plane and the plane address takes the CPU address
// with A15-A14 moved into its two low bits. That is the same rotation the CRTC's doubleword mode
// applies to its address counter, so a chained picture reads back as 4 pixels per address step.
std::uint16_t chained_address(std::uint16_t offset) {
    return static_cast<std::uint16_t>((offset & ~3u) | (offset >> 14));
}

// Odd/even addressing, the text modes' interleave of planes 0 and 1, is not modelled; the text
// modes map their window at B8000h, out of A000's reach, so only a program mixing the two gets
// here.
bool addressing_modelled(std::uint8_t memory_mode) {
    return (memory_mode & (kChain4 | kOddEvenOff)) != 0;
}

[[noreturn]] void refuse_addressing(std::uint8_t memory_mode) {
    throw std::logic_error("VGA: odd/even addressing at A000 is not modelled; memory mode = " +
                           hex_byte(memory_mode));
}

}  // namespace

// Graphics Misc bits 2-3 place the window: 0 = A0000h-BFFFFh, 1 = A0000h-AFFFFh, 2 and 3 are the
// B0000h/B8000h text windows, which leave A000 unanswered. A register that is not modelled is
// only refused when an access goes through it: a program may pass through such a setting on its
// way to another.
void Vga::decode_memory_paths() {
    const std::uint8_t memory_mode = state_.sequencer[kSeqMemoryMode];
    const std::uint8_t gc_mode = state_.graphics[kGcMode];
    const bool window = ((state_.graphics[kGcMisc] >> kMemoryMapShift) & kMemoryMapMask) <= 1;
    const bool chained = (memory_mode & kChain4) != 0;
    const bool addressing = addressing_modelled(memory_mode);

    read_path_.plane = state_.graphics[kGcReadMapSelect] & kReadMapMask;
    if (!window) {
        read_path_.kind = ReadKind::Unanswered;
    } else if (!addressing || (gc_mode & kReadMode1) != 0) {
        read_path_.kind = ReadKind::Unmodelled;
    } else {
        read_path_.kind = chained ? ReadKind::Chained : ReadKind::Planar;
    }

    WritePath& w = write_path_;
    w.chained = chained;
    w.planes = state_.sequencer[kSeqMapMask] & kPlaneBits;
    w.rotate = state_.graphics[kGcDataRotate] & kRotateCountMask;
    w.function = static_cast<AluFunction>((state_.graphics[kGcDataRotate] >> kFunctionShift) &
                                          kFunctionMask);
    w.set_reset = kPlaneMasks[state_.graphics[kGcSetReset] & kPlaneBits];
    w.set_reset_enabled = kPlaneMasks[state_.graphics[kGcEnableSetReset] & kPlaneBits];
    w.bit_mask = in_every_plane(state_.graphics[kGcBitMask]);
    if (!window) {
        w.kind = WriteKind::Unanswered;
    } else if (!addressing || (gc_mode & kWriteModeMask) != 0) {
        w.kind = WriteKind::Unmodelled;
    } else if (state_.graphics[kGcBitMask] == 0) {
        w.kind = WriteKind::Latches;
    } else if (state_.graphics[kGcBitMask] == 0xFF && state_.graphics[kGcDataRotate] == 0 &&
               w.set_reset_enabled == 0) {
        w.kind = WriteKind::CpuByte;
    } else {
        w.kind = WriteKind::Alu;
    }
}

void Vga::refuse_read_path() const {
    if ((state_.graphics[kGcMode] & kReadMode1) != 0) {
        throw std::logic_error("VGA: read mode 1 (colour compare) is not modelled; GC mode = " +
                               hex_byte(state_.graphics[kGcMode]));
    }
    refuse_addressing(state_.sequencer[kSeqMemoryMode]);
}

void Vga::refuse_write_path() const {
    const int write_mode = state_.graphics[kGcMode] & kWriteModeMask;
    if (write_mode != 0) {
        throw std::logic_error("VGA: write mode " + std::to_string(write_mode) +
                               " is not modelled (only write mode 0 is); GC mode = " +
                               hex_byte(state_.graphics[kGcMode]));
    }
    refuse_addressing(state_.sequencer[kSeqMemoryMode]);
}

// Read mode 0: all four latches take the addressed byte of their plane; the CPU gets one of
// them, picked by the address in chain-4 and by Read Map Select otherwise.
std::uint8_t Vga::read_memory(std::uint16_t offset) {
    switch (read_path_.kind) {
        case ReadKind::Unanswered:
            return 0xFF;
        case ReadKind::Unmodelled:
            refuse_read_path();
        case ReadKind::Chained:
            state_.latches = state_.memory[chained_address(offset)];
            return state_.latches[offset & 3];
        case ReadKind::Planar:
            break;
    }
    state_.latches = state_.memory[offset];
    return state_.latches[read_path_.plane];
}

// Write mode 0 for the four planes at once: the rotated CPU byte or each plane's set/reset
// value, combined with the latch by the function; then Bit Mask picks each bit from that result
// (1) or from the latch (0). With Bit Mask 0 that is the latches whatever the CPU wrote.
inline Vga::PlaneWord Vga::written_word(std::uint8_t value) const {
    const PlaneWord latches = word_of(state_.latches);
    const WritePath& w = write_path_;
    switch (w.kind) {
        case WriteKind::Latches:
            return latches;
        case WriteKind::CpuByte:
            return in_every_plane(value);
        default:
            break;
    }
    const PlaneWord rotated = in_every_plane(rotate_right(value, w.rotate));
    const PlaneWord data = (w.set_reset & w.set_reset_enabled) | (rotated & ~w.set_reset_enabled);
    const PlaneWord result = combine(w.function, data, latches);
    return (result & w.bit_mask) | (latches & ~w.bit_mask);
}

// The one store of the memory path: the planes in `planes` take their byte of `word`, the others
// keep theirs. A plain write, a latched copy and a fill all end here.
inline void Vga::store(std::uint16_t address, PlaneWord word, PlaneWord planes) {
    MemoryWord& to = state_.memory[address];
    if (planes == kEveryPlane) {
        to = bit_cast<MemoryWord>(word);  // nothing to keep: the common case, made short
    } else {
        to = bit_cast<MemoryWord>((word & planes) | (word_of(to) & ~planes));
    }
}

void Vga::write_memory(std::uint16_t offset, std::uint8_t value) {
    const WritePath& w = write_path_;
    if (w.kind == WriteKind::Unanswered) return;
    if (w.kind == WriteKind::Unmodelled) refuse_write_path();
    std::uint8_t planes = w.planes;
    std::uint16_t address = offset;
    if (w.chained) {
        planes &= static_cast<std::uint8_t>(1u << (offset & 3));
        address = chained_address(offset);
    }
    if (planes == 0) return;
    note_write(address);
    store(address, written_word(value), kPlaneMasks[planes]);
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

inline void Vga::note_write_run(std::uint16_t first, std::uint32_t count, int step) {
    if (write_path_.planes == 0 || count == 0) return;
    const std::uint16_t low = run_low(first, count, step);
    note_write(low);
    note_write(static_cast<std::uint16_t>(low + (count - 1)));
    for (std::size_t page = low / kPageAddresses; page < (low + (count - 1)) / kPageAddresses;
         ++page) {
        written_pages_.set(page);
    }
}

// Neither offset wraps inside the run, and no byte is read after the run wrote it. The latches
// end up holding the last word read, which the run had not changed yet. With every plane
// enabled the masked store is a plain copy, so a long run is one memmove.
void Vga::copy_latched_run(std::uint16_t dst, std::uint16_t src, std::uint32_t count, int step) {
    const PlaneWord planes = kPlaneMasks[write_path_.planes];
    state_.latches = state_.memory[advance_offset(src, count - 1, step)];
    if (planes == kEveryPlane && count > kShortRun) {
        std::memmove(&state_.memory[run_low(dst, count, step)],
                     &state_.memory[run_low(src, count, step)], count * sizeof(MemoryWord));
    } else {
        // A tile row, or planes that keep their bytes: word by word in the move's own order.
        for (std::uint32_t n = 0; n < count; ++n) {
            store(advance_offset(dst, n, step),
                  word_of(state_.memory[advance_offset(src, n, step)]), planes);
        }
    }
    note_write_run(dst, count, step);
}

// The offset does not wrap inside the run. A fill reads nothing, so the latches hold still and
// every byte stores the same word; with every plane enabled and one byte in all of them (a
// clear) that is a plain memset.
void Vga::fill_run(std::uint16_t dst, PlaneWord word, std::uint32_t count, int step) {
    const PlaneWord planes = kPlaneMasks[write_path_.planes];
    const std::uint16_t low = run_low(dst, count, step);
    if (planes == kEveryPlane && word == in_every_plane(word & 0xFF)) {
        std::memset(&state_.memory[low], static_cast<int>(word & 0xFF), count * sizeof(MemoryWord));
    } else {
        for (std::uint32_t n = 0; n < count; ++n) {
            store(static_cast<std::uint16_t>(low + n), word, planes);
        }
    }
    note_write_run(dst, count, step);
}

// Planar, with Bit Mask 0: each byte stores in every enabled plane what its read just latched
// from the same plane.
void Vga::move_memory(std::uint16_t dst, std::uint16_t src, std::uint32_t count, int step) {
    const bool latched_copy =
        read_path_.kind == ReadKind::Planar && write_path_.kind == WriteKind::Latches;
    while (count > 0) {
        std::uint32_t run = 1;
        if (latched_copy) {
            run = std::min({count, bytes_before_wrap(dst, step), bytes_before_wrap(src, step)});
        }
        if (run > 1 && !reads_own_writes(dst, src, run, step)) {
            copy_latched_run(dst, src, run, step);
        } else {
            for (std::uint32_t n = 0; n < run; ++n) {
                write_memory(advance_offset(dst, n, step),
                             read_memory(advance_offset(src, n, step)));
            }
        }
        dst = advance_offset(dst, run, step);
        src = advance_offset(src, run, step);
        count -= run;
    }
}

// Planar, in any modelled write mode 0: every byte stores the same word. Anything else (no
// window, chain-4, a path that is refused) goes byte by byte.
void Vga::fill_memory(std::uint16_t dst, std::uint8_t value, std::uint32_t count, int step) {
    const WriteKind kind = write_path_.kind;
    const bool planar_fill =
        !write_path_.chained &&
        (kind == WriteKind::Latches || kind == WriteKind::CpuByte || kind == WriteKind::Alu);
    if (!planar_fill) {
        for (std::uint32_t n = 0; n < count; ++n) write_memory(advance_offset(dst, n, step), value);
        return;
    }
    const PlaneWord word = written_word(value);
    while (count > 0) {
        const std::uint32_t run = std::min(count, bytes_before_wrap(dst, step));
        fill_run(dst, word, run, step);
        dst = advance_offset(dst, run, step);
        count -= run;
    }
}

}  // namespace platform
