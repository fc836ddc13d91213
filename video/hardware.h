// The game's window onto the PC: port I/O, video memory at A000, interrupts, BIOS and DOS calls,
// the tick clock and standard output. Everything the game does to hardware goes through here,
// exactly as the DOS program would do it with in/out, far pointers and int 10h/21h/33h.
#pragma once

#include <concepts>
#include <cstdint>
#include <string_view>
#include <type_traits>

#include "platform/pc.h"

namespace vosk::hw {

// The machine and the shape of an interrupt handler, by the names the rest of the game uses: this
// header is the game's one door to the platform.
using Machine = platform::Pc;
using InterruptHandler = platform::InterruptHandler;

// The host hands the game its machine before the game's entry point runs. Every byte of video
// memory goes through here, so the lookup is inline.
inline platform::Pc* bound_machine = nullptr;
inline void bind_machine(platform::Pc& pc) {
    bound_machine = &pc;
}
inline platform::Pc& machine() {
    return *bound_machine;
}

inline std::uint8_t inp(std::uint16_t port) {
    return machine().in(port);
}
inline void outp(std::uint16_t port, std::uint8_t value) {
    machine().out(port, value);
}
// A 16-bit out: the low byte goes to port, the high byte to port + 1 (index and value at once).
inline void outpw(std::uint16_t port, std::uint16_t value) {
    machine().outw(port, value);
}

inline void disable_interrupts() {
    machine().cli();
}
inline void enable_interrupts() {
    machine().sti();
}
// Busy-wait loops that poll a flag the keyboard interrupt sets call this on every iteration.
inline void idle() {
    machine().idle();
}

// One byte of video memory. Reading it loads the four latches; writing it goes through Map Mask
// and Bit Mask, so `vram[dst] = vram[src]` with Bit Mask 0 is a latched copy, as on the card.
class VramByte {
  public:
    explicit VramByte(std::uint16_t offset) : offset_(offset) {}
    operator std::uint8_t() const { return machine().vram_read(offset_); }
    VramByte& operator=(std::uint8_t value) {
        machine().vram_write(offset_, value);
        return *this;
    }
    VramByte& operator=(const VramByte& source) {
        const std::uint8_t value = source;  // the read that loads the latches
        machine().vram_write(offset_, value);
        return *this;
    }

  private:
    std::uint16_t offset_;
};

// A far pointer into segment A000. Indexing adds a 16-bit offset, wrapping like real mode does.
struct FarVideoPointer {
    std::uint16_t segment = 0;
    std::uint16_t offset = 0;
    VramByte operator[](std::uint16_t index) const {
        return VramByte(static_cast<std::uint16_t>(offset + index));
    }
    bool operator==(const FarVideoPointer&) const = default;
};

// The fields in order, for the game's state list (base/state_list.h).
template <typename Pointer, typename F>
requires std::same_as<std::remove_const_t<Pointer>, FarVideoPointer>
void visit_fields(Pointer& pointer, F&& f) {
    f("segment", pointer.segment);
    f("offset", pointer.offset);
}

// The string instructions with DS = ES = A000, offsets as DI and SI hold them. Up is the
// direction flag clear (CLD), Down set (STD).
using Direction = platform::Pc::Direction;
// REP MOVSB: each byte one read and one write, so with Bit Mask 0 a latched copy of four pixels.
inline void rep_movsb(std::uint16_t dst, std::uint16_t src, std::uint16_t count,
                      Direction direction) {
    machine().vram_move(dst, src, count, direction);
}
// REP STOSB: count writes of value.
inline void rep_stosb(std::uint16_t dst, std::uint8_t value, std::uint16_t count,
                      Direction direction) {
    machine().vram_fill(dst, value, count, direction);
}

using InterruptHandler = platform::InterruptHandler;
inline InterruptHandler dos_get_vector(std::uint8_t vector) {
    return machine().dos_get_vector(vector);
}
inline void dos_set_vector(std::uint8_t vector, InterruptHandler entry) {
    machine().dos_set_vector(vector, entry);
}
inline void bios_set_video_mode(std::uint8_t mode) {
    machine().bios_set_video_mode(mode);
}
inline std::uint16_t mouse_driver_reset() {
    return machine().mouse_reset();
}

// Milliseconds since the program started, moving in BIOS-tick steps of about 55 ms.
inline std::uint32_t clock_ms() {
    return machine().clock_ms();
}
inline std::int64_t calendar_seconds() {
    return machine().calendar_seconds();
}
inline void print(std::string_view text) {
    machine().print(text);
}

}  // namespace vosk::hw
