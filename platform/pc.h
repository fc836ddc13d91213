// The emulated PC: one machine object that owns every device and the display timeline.
//
// A program written for a 16-bit DOS PC reaches the hardware only through the calls here: port
// I/O, video memory at A000, interrupt vectors and cli/sti, BIOS and DOS services, the tick
// clock and standard output. Time is counted in dots of the 25.175 MHz VGA dot clock since
// power-on; every call first brings the machine up to "now" (firing vertical retraces that have
// passed) and then delivers a pending keyboard interrupt if the CPU would take it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/display_timeline.h"
#include "platform/frame.h"
#include "platform/keyboard_controller.h"
#include "platform/machine_state.h"
#include "platform/pit_speaker.h"
#include "platform/time_source.h"
#include "platform/vga.h"

namespace platform {

class Pc;

// The handlers the BIOS puts in the vectors at power-on: an IRET for every vector nobody hooked,
// and its keyboard handler at vector 9. A saved state names a vector by which one it holds.
InterruptHandler bios_unhooked_handler();
InterruptHandler bios_keyboard_handler();

// Thrown out of a platform call when the host pulls the plug (window closed, retrace limit hit).
// It unwinds the program; the host catches it.
struct PowerOff {
    int exit_code = 0;
};

class Pc {
  public:
    // Called at the start of every vertical retrace with the frame just composed by the scan-out
    // (unless a frame filter declined it) and the retrace number (the first retrace after power-on
    // is 1). The host queues key events, presents or saves the frame and feeds audio from here.
    using RetraceListener = std::function<void(std::uint64_t retrace, const Frame& frame)>;
    // Sees every port access before it happens; tests use it to inject a keyboard byte at an
    // exact point of a program.
    using PortObserver = std::function<void(std::uint16_t port, bool is_write)>;
    using OutputSink = std::function<void(std::string_view text)>;
    // Says whether anyone will look at the frame of a retrace; composing one costs more than a
    // frame's worth of game, so a headless run composes only the frames it saves.
    using FrameFilter = std::function<bool(std::uint64_t retrace)>;

    explicit Pc(std::unique_ptr<TimeSource> time = make_virtual_time());
    ~Pc();
    Pc(const Pc&) = delete;
    Pc& operator=(const Pc&) = delete;

    // --- port I/O ---------------------------------------------------------------------------
    std::uint8_t in(std::uint16_t port);
    void out(std::uint16_t port, std::uint8_t value);
    // A 16-bit OUT: low byte to port, high byte to port + 1, as the x86 does it.
    void outw(std::uint16_t port, std::uint16_t value);

    // --- video memory at A000:offset, through the VGA memory path ------------------------------
    std::uint8_t vram_read(std::uint16_t offset) {
        memory_cycle();
        return vga_.read_memory(offset);
    }
    void vram_write(std::uint16_t offset, std::uint8_t value) {
        memory_cycle();
        vga_.write_memory(offset, value);
    }

    // --- string instructions with DS = ES = A000 (string_moves.cpp) ---------------------------
    // The direction flag: clear, SI and DI count up after each byte; set, they count down.
    enum class Direction { Up, Down };
    // REP MOVSB: count bytes from src to dst, each one read (which loads the latches) and then
    // one write, the offsets wrapping at 64 KiB. Time, retraces and interrupts come between the
    // same two accesses as in the loop of single reads and writes.
    void vram_move(std::uint16_t dst, std::uint16_t src, std::uint16_t count, Direction direction);
    // REP STOSB: count writes of value from dst on.
    void vram_fill(std::uint16_t dst, std::uint8_t value, std::uint16_t count, Direction direction);
    // Wide moves copy whole runs per plane where that is exact; the byte loop is the reference
    // they are tested against.
    enum class StringMoves { Wide, ByteLoop };
    void set_string_moves(StringMoves how) { string_moves_ = how; }

    // --- interrupts ---------------------------------------------------------------------------
    void cli();
    void sti();
    bool interrupts_enabled() const { return state_.interrupt_flag; }
    // Busy-wait loops that poll memory call this on every iteration: it lets interrupts in and
    // lets time pass (in virtual time, up to the next vertical retrace, when new input can come).
    void idle();

    // --- DOS and BIOS services ----------------------------------------------------------------
    InterruptHandler dos_get_vector(std::uint8_t vector);              // INT 21h AH=35h
    void dos_set_vector(std::uint8_t vector, InterruptHandler entry);  // INT 21h AH=25h
    void bios_set_video_mode(std::uint8_t mode);                       // INT 10h AH=00h
    // INT 33h AX=0. Returns AX: 0xFFFF when a driver is installed, 0 when none. This machine has
    // no mouse, so no driver answers.
    std::uint16_t mouse_reset();

    // --- clocks and output --------------------------------------------------------------------
    // Milliseconds since power-on derived from the BIOS tick (1193182 / 65536 Hz), so it moves in
    // steps of about 55 ms.
    std::uint32_t clock_ms();
    std::uint32_t bios_ticks();
    // Calendar time in seconds since the Unix epoch.
    std::int64_t calendar_seconds();
    void set_calendar_base(std::int64_t seconds_at_power_on);
    // The calendar at power-on, for the host: unlike the program's call above it costs the
    // machine no time, so asking leaves the run as it was.
    std::int64_t calendar_base() const { return state_.calendar_base; }
    void print(std::string_view text);

    // --- host side ----------------------------------------------------------------------------
    void set_retrace_listener(RetraceListener listener) { retrace_listener_ = std::move(listener); }
    void set_port_observer(PortObserver observer) { port_observer_ = std::move(observer); }
    void set_output_sink(OutputSink sink) { output_sink_ = std::move(sink); }
    // Without a filter every frame is composed.
    void set_frame_filter(FrameFilter filter) { frame_filter_ = std::move(filter); }

    // Runs the timeline up to the start of the next vertical retrace (firing it); for tools and
    // tests that drive the machine from outside a program.
    void run_to_next_retrace();
    std::uint64_t now_dots() const { return time_->now(); }
    std::uint64_t retraces() const { return state_.retraces; }
    const Frame& last_frame() const { return frame_; }

    // The whole machine between two platform calls (what a program left it as), and back. The
    // host's hooks (listeners, sink, filter) and the string-move choice are not part of it.
    // check_state says why a state is not one the machine could be in, or nothing (check_own_state
    // the same of the machine's own part, without its devices'); restore_state takes only a
    // checked one.
    PcState save_state() const;
    // The same into `into`, reusing the memory it holds: for a host that keeps one every frame.
    void save_state(PcState& into) const;
    [[nodiscard]] static std::optional<std::string> check_own_state(const PcState& state);
    [[nodiscard]] static std::optional<std::string> check_state(const PcState& state);
    void restore_state(const PcState& state);
    // The same, video memory left out (`into` keeps what it holds there): a host that keeps a
    // snapshot every frame copies the memory's written pages itself (Vga::written_pages).
    void save_state_but_video_memory(PcState& into) const;
    void restore_state_but_video_memory(const PcState& state);

    Vga& vga() { return vga_; }
    PitSpeaker& speaker() { return speaker_; }
    KeyboardController& keyboard() { return keyboard_; }
    TimeSource& time() { return *time_; }

  private:
    // The machine's own part of a state: its fields and its clock.
    void restore_machine(const PcState& state);
    // Brings the devices up to the time source's present, firing every retrace on the way.
    void sync();
    // Charges the cost of an access in virtual time, then syncs and takes a pending IRQ.
    // Returns whether an interrupt was taken.
    bool bus_cycle(std::uint64_t cost_dots);
    // Video memory is touched tens of thousands of times a frame, so this is kept to the least:
    // the display needs attention only when a retrace is due, the CPU only when an IRQ waits.
    void memory_cycle() {
        state_.last_call_was_status_read = false;
        time_->spend(kVramCostDots);
        if (time_->now() >= next_retrace_at_) sync();
        if (keyboard_.irq_pending()) deliver_interrupts();
    }
    bool deliver_interrupts();
    // How many string-instruction bytes of `cycles_per_byte` memory cycles each can go before
    // anything could happen between two of them (a retrace falls due or an interrupt is taken).
    std::uint32_t quiet_string_bytes(std::uint32_t cycles_per_byte, std::uint32_t wanted) const;
    template <typename OneByte, typename Stretch>
    void run_string_instruction(std::uint32_t cycles_per_byte, std::uint16_t count,
                                OneByte one_byte, Stretch stretch);
    // The devices' side of a port write, after the bus cycle.
    void write_port(std::uint16_t port, std::uint8_t value);

    // A video-memory byte costs the CPU a fraction of a microsecond, in dots.
    static constexpr std::uint64_t kVramCostDots = 4;
    std::uint8_t read_input_status();

    std::unique_ptr<TimeSource> time_;
    std::uint64_t next_retrace_at_;
    Vga vga_;
    PitSpeaker speaker_;
    KeyboardController keyboard_;
    Frame frame_{};

    // The machine's own part of a saved state (machine_state.h).
    MachineState state_;
    StringMoves string_moves_ = StringMoves::Wide;

    RetraceListener retrace_listener_;
    PortObserver port_observer_;
    OutputSink output_sink_;
    FrameFilter frame_filter_;
};

}  // namespace platform
