// The VGA adapter: four 64 KiB planes with their memory path, the register blocks behind their
// index/data ports, the DAC, and the scan-out that turns memory and registers into a picture.
//
// The machine (Pc) routes ports 3C0h-3CFh and 3D4h/3D5h/3DAh here and video memory at A000.
// Input status 1 needs the display timeline, so the machine passes the two timing bits in.
#pragma once

#include <algorithm>
#include <array>
#include <bitset>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/frame.h"
#include "platform/vga_registers.h"
#include "platform/vga_state.h"

namespace platform {

// A string instruction's offset after `count` steps of +1 or -1, wrapping at 64 KiB as SI and DI
// do within their segment.
inline std::uint16_t advance_offset(std::uint16_t offset, std::uint32_t count, int step) {
    return static_cast<std::uint16_t>(offset + static_cast<std::int64_t>(step) * count);
}

class Vga {
  public:
    Vga();

    // BIOS INT 10h function 0: mode 13h loads the registers, the default DAC and clears memory
    // as a real BIOS does; mode 3 ends graphics (the scan-out shows black from then on).
    void set_mode(std::uint8_t mode);
    std::uint8_t mode() const { return state_.mode; }

    std::uint8_t read_port(std::uint16_t port);
    void write_port(std::uint16_t port, std::uint8_t value);
    // Port 3DAh: reading it also resets the attribute controller's address/data flip-flop.
    std::uint8_t read_input_status(bool vertical_retrace, bool display_disabled);

    std::uint8_t read_memory(std::uint16_t offset);
    void write_memory(std::uint16_t offset, std::uint8_t value);
    // What count rounds of read_memory(src) then write_memory(dst) do, the offsets stepping by
    // +1 or -1 and wrapping at 64 KiB (vga_memory.cpp).
    void move_memory(std::uint16_t dst, std::uint16_t src, std::uint32_t count, int step);
    // What count calls of write_memory(dst, value) do, dst stepping by +1 or -1.
    void fill_memory(std::uint16_t dst, std::uint8_t value, std::uint32_t count, int step);

    // At the start of vertical retrace the CRTC latches the start address and the attribute
    // controller the pixel panning; the next frame is composed from them.
    void latch_display_start();
    void compose(Frame& out) const;
    // Composes into `out` only if the picture can have changed since the last call (registers,
    // DAC, latched start and panning, or a write into the displayed memory); `out` must be the
    // frame of the previous call. Returns whether it composed.
    bool compose_if_changed(Frame& out);

    // Direct looks for tests and tools (no latches touched).
    std::uint8_t plane_byte(int plane, std::uint16_t offset) const {
        return state_.memory[offset][plane];
    }
    std::array<std::uint8_t, 3> dac_entry(int index) const;

    // Register files, readable for tests and the scan-out.
    std::uint8_t sequencer(int index) const { return state_.sequencer[index & 7]; }
    std::uint8_t graphics(int index) const { return state_.graphics[index & 15]; }
    std::uint8_t crtc(int index) const { return state_.crtc[index & 31]; }
    std::uint8_t attribute(int index) const { return state_.attribute[index & 31]; }
    std::uint8_t misc_output() const { return state_.misc_output; }
    // The attribute index byte: register in bits 0-4, palette address source in bit 5.
    std::uint8_t attribute_index() const { return state_.attribute_index; }
    std::uint8_t dac_pel_mask() const { return state_.dac_pel_mask; }
    std::uint16_t latched_start() const { return state_.latched_start; }
    std::uint8_t latched_panning() const { return state_.latched_panning; }

    // The card's registers, latches, DAC and memory (vga_state.cpp). check_state says why a
    // state is not one the card could hold, or nothing; restore_state takes only a checked one,
    // and the next compose_if_changed composes the whole picture afresh.
    const VgaState& save_state() const { return state_; }
    [[nodiscard]] static std::optional<std::string> check_state(const VgaState& state);
    void restore_state(const VgaState& state);

    // Video memory in pages of 256 addresses (1 KiB), and which of them were written since
    // forget_written_pages(): a host that keeps a snapshot of the card at every frame copies only
    // those, and the registers beside them (restore_state and a mode set write every page).
    static constexpr std::size_t kPageAddresses = 256;
    static constexpr std::size_t kPages = VgaState::kAddresses / kPageAddresses;
    using Page = std::array<MemoryWord, kPageAddresses>;
    const std::bitset<kPages>& written_pages() const { return written_pages_; }
    void forget_written_pages() { written_pages_.reset(); }
    std::span<const MemoryWord, kPageAddresses> page(std::size_t n) const {
        return std::span<const MemoryWord, kPageAddresses>(&state_.memory[n * kPageAddresses],
                                                           kPageAddresses);
    }
    // Whether compose_if_changed would compose now.
    bool changed_since_compose() const { return display_changed_ || written_into_display(); }
    // The frame composed last is what a compose would make now (the machine was put back to a
    // state it composed from, and went on as it did then): the next compose_if_changed looks only
    // at what changes from here.
    void count_as_composed() {
        display_changed_ = false;
        written_ = false;
        written_low_ = 0xFFFF;
        written_high_ = 0;
    }
    // A page as a snapshot holds it; it counts as written.
    void restore_page(std::size_t n, const Page& words);
    // Every field of the state but the memory, which `into` keeps as it is.
    void save_state_but_memory(VgaState& into) const;
    // Takes `state`'s registers, latches and DAC (a checked state), and leaves the memory as it
    // is; the next compose_if_changed composes the whole picture afresh.
    void restore_state_but_memory(const VgaState& state);

  private:
    bool written_into_display() const;
    void note_write(std::uint16_t plane_address) {
        written_low_ = std::min(written_low_, plane_address);
        written_high_ = std::max(written_high_, plane_address);
        written_ = true;
        written_pages_.set(plane_address / kPageAddresses);
    }
    void after_state_restored();
    // Everything besides video memory that the scan-out reads calls this when it takes a new
    // value (the CPU-side registers, such as Map Mask and Bit Mask, change all the time and show
    // nothing); the colours also when a DAC entry or an attribute register changed.
    void note_display_change(bool colours) {
        display_changed_ = true;
        colours_changed_ = colours_changed_ || colours;
    }
    const std::array<std::uint32_t, 256>& colour_table() const;

    struct ModeRegisters;
    void load_registers(const ModeRegisters& table);

    // Register blocks (vga_registers.cpp, vga_dac.cpp).
    void write_sequencer(std::uint8_t value);
    void write_graphics_controller(std::uint8_t value);
    void write_attribute_controller(std::uint8_t value);
    void write_crtc(std::uint8_t value);
    void write_dac_data(std::uint8_t value);
    std::uint8_t read_dac_data();

    // Memory path (vga_memory.cpp). The four plane bytes of one address are handled as one
    // 32-bit word, so that the ALU and the store do all four planes at once; a mask in this form
    // holds FFh in the byte of each plane it selects.
    using PlaneWord = std::uint32_t;
    void decode_memory_paths();
    [[noreturn]] void refuse_read_path() const;
    [[noreturn]] void refuse_write_path() const;
    PlaneWord written_word(std::uint8_t value) const;
    void store(std::uint16_t address, PlaneWord word, PlaneWord planes);
    void copy_latched_run(std::uint16_t dst, std::uint16_t src, std::uint32_t count, int step);
    void fill_run(std::uint16_t dst, PlaneWord word, std::uint32_t count, int step);
    void note_write_run(std::uint16_t first, std::uint32_t count, int step);

    // Everything a saved state keeps (vga_state.h); the rest below is worked out from it.
    VgaState state_;

    // The CPU's memory path as the registers set it up. It is decoded again whenever a register
    // it reads takes a new value (vga_registers.cpp), not for every byte that goes through it.
    enum class ReadKind : std::uint8_t {
        Unanswered,  // the memory window is not at A000: reads float high
        Unmodelled,  // read mode 1 or odd/even addressing: the first read says so
        Chained,     // chain-4: the address picks the plane
        Planar,      // Read Map Select picks the plane
    };
    enum class WriteKind : std::uint8_t {
        Unanswered,  // the memory window is not at A000: writes land nowhere
        Unmodelled,  // write modes 1-3 or odd/even addressing: the first write says so
        Latches,     // Bit Mask 0: every bit from the latches, the four-pixel copy
        CpuByte,     // Bit Mask FFh, no rotation, Replace, no set/reset: how pixels are drawn
        Alu,         // the rest of write mode 0: rotate, set/reset, function, Bit Mask
    };
    struct ReadPath {
        ReadKind kind = ReadKind::Unanswered;
        std::uint8_t plane = 0;  // Read Map Select
    };
    struct WritePath {
        WriteKind kind = WriteKind::Unanswered;
        bool chained = false;
        std::uint8_t planes = 0;  // Map Mask bits 0-3
        std::uint8_t rotate = 0;  // Data Rotate count
        vga::AluFunction function = vga::AluFunction::Replace;
        PlaneWord set_reset = 0;          // each plane's Set/Reset bit made a byte
        PlaneWord set_reset_enabled = 0;  // the planes Enable Set/Reset gives set/reset
        PlaneWord bit_mask = 0;           // Bit Mask in every plane
    };
    ReadPath read_path_;
    WritePath write_path_;

    // Whether compose_if_changed has composed since the mode was set, whether anything it reads
    // besides memory has changed since, and the plane addresses written since.
    bool display_changed_ = true;
    bool written_ = false;
    std::uint16_t written_low_ = 0xFFFF;
    std::uint16_t written_high_ = 0;
    std::bitset<kPages> written_pages_;

    // The frame's word for each pixel value, through the attribute palette and the DAC.
    mutable std::array<std::uint32_t, 256> colours_{};
    mutable bool colours_changed_ = true;
};

}  // namespace platform
