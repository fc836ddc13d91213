#include "platform/pc.h"

#include <cstdio>
#include <ctime>

#include "platform/exact_scale.h"

namespace platform {

namespace {

// What the CPU spends on one access, in dots (25.175 per microsecond): an I/O cycle on the ISA
// bus takes about a microsecond, a video-memory byte a fraction of one, a BIOS or DOS call some
// tens. They make drawing take display time the way it did.
constexpr std::uint64_t kPortCostDots = 20;
constexpr std::uint64_t kServiceCostDots = 500;

constexpr std::uint64_t kBiosTickDivisor = 65536;

// Ports by device.
constexpr std::uint16_t kPicCommand = 0x20;
constexpr std::uint16_t kPicMask = 0x21;
constexpr std::uint16_t kKeyboardData = 0x60;
constexpr std::uint16_t kPitChannel2 = 0x42;
constexpr std::uint16_t kPitCommand = 0x43;
constexpr std::uint16_t kPortB = 0x61;
constexpr std::uint16_t kInputStatus1 = 0x3DA;

constexpr std::uint8_t kKeyboardVector = 9;
constexpr std::uint8_t kEndOfInterrupt = 0x20;

bool is_vga_port(std::uint16_t port) {
    return (port >= 0x3C0 && port <= 0x3CF) || port == 0x3D4 || port == 0x3D5;
}

// An interrupt vector nobody hooked points at an IRET.
void ignore_interrupt(Pc&) {}

// The BIOS keyboard handler, as far as this machine needs it: take the byte and acknowledge.
void bios_keyboard_interrupt(Pc& pc) {
    pc.in(kKeyboardData);
    pc.out(kPicCommand, kEndOfInterrupt);
}

}  // namespace

InterruptHandler bios_unhooked_handler() {
    return &ignore_interrupt;
}

InterruptHandler bios_keyboard_handler() {
    return &bios_keyboard_interrupt;
}

Pc::Pc(std::unique_ptr<TimeSource> time)
    : time_(std::move(time)), next_retrace_at_(timeline::retrace_start(1)) {
    state_.vectors.fill(&ignore_interrupt);
    state_.vectors[kKeyboardVector] = &bios_keyboard_interrupt;
    state_.calendar_base = static_cast<std::int64_t>(std::time(nullptr));
}

Pc::~Pc() = default;

// --- the bus ----------------------------------------------------------------------------------

bool Pc::bus_cycle(std::uint64_t cost_dots) {
    state_.last_call_was_status_read = false;
    time_->spend(cost_dots);
    // Almost always no retrace is due and nothing waits: the questions cost less than the calls.
    if (time_->now() >= next_retrace_at_) sync();
    return keyboard_.irq_pending() && deliver_interrupts();
}

void Pc::sync() {
    const std::uint64_t now = time_->now();
    while (now >= next_retrace_at_) {
        ++state_.retraces;
        next_retrace_at_ = timeline::retrace_start(state_.retraces + 1);
        vga_.latch_display_start();
        if (!frame_filter_ || frame_filter_(state_.retraces)) vga_.compose_if_changed(frame_);
        if (retrace_listener_) retrace_listener_(state_.retraces, frame_);
    }
}

// The CPU takes IRQ 1 between instructions while IF is set. One interrupt per platform call: the
// keyboard controller needs time to present its next byte anyway.
bool Pc::deliver_interrupts() {
    if (!state_.interrupt_flag || state_.in_handler || !keyboard_.irq_pending()) return false;
    keyboard_.begin_service();
    state_.in_handler = true;
    // The CPU clears IF when it enters the handler; IRET restores it.
    state_.interrupt_flag = false;
    struct Restore {
        Pc& pc;
        ~Restore() {
            pc.state_.interrupt_flag = true;
            pc.state_.in_handler = false;
        }
    } restore{*this};
    state_.vectors[kKeyboardVector](*this);
    return true;
}

// --- ports ------------------------------------------------------------------------------------

std::uint8_t Pc::in(std::uint16_t port) {
    if (port_observer_) port_observer_(port, false);
    if (port == kInputStatus1) return read_input_status();
    bus_cycle(kPortCostDots);
    if (is_vga_port(port)) return vga_.read_port(port);
    switch (port) {
        case kKeyboardData:
            return keyboard_.read_data();
        case kPicMask:
            return keyboard_.read_pic_mask();
        case kPortB:
            return speaker_.read_port(port, time_->now());
        default:
            return 0xFF;  // nothing answers: the bus floats high
    }
}

void Pc::out(std::uint16_t port, std::uint8_t value) {
    if (port_observer_) port_observer_(port, true);
    bus_cycle(kPortCostDots);
    write_port(port, value);
}

// One instruction on the CPU, so no interrupt can come between the two bytes.
void Pc::outw(std::uint16_t port, std::uint16_t value) {
    if (port_observer_) port_observer_(port, true);
    bus_cycle(kPortCostDots);
    write_port(port, static_cast<std::uint8_t>(value & 0xFF));
    write_port(static_cast<std::uint16_t>(port + 1), static_cast<std::uint8_t>(value >> 8));
}

void Pc::write_port(std::uint16_t port, std::uint8_t value) {
    if (is_vga_port(port)) {
        vga_.write_port(port, value);
        return;
    }
    switch (port) {
        case kPicCommand:
            keyboard_.write_pic_command(value);
            break;
        case kPicMask:
            keyboard_.write_pic_mask(value);
            break;
        case kPitChannel2:
        case kPitCommand:
        case kPortB:
            speaker_.write_port(port, value, time_->now());
            break;
        default:
            break;
    }
}

// Polling the retrace bit is how every DOS program waits for the display. Two reads in a row that
// see the same bit mean nothing else is going on, so the machine skips (or sleeps) to the next
// edge of that bit; the read that slept sees the edge it was waiting for.
std::uint8_t Pc::read_input_status() {
    const bool polling = state_.last_call_was_status_read;
    const bool previous_bit = state_.last_status_retrace_bit;
    bus_cycle(kPortCostDots);
    std::uint64_t at = time_->now();
    if (polling && timeline::in_vertical_retrace(at) == previous_bit) {
        at = timeline::next_retrace_edge(at);
        time_->sleep_until(at);
        sync();
    }
    const bool retrace = timeline::in_vertical_retrace(at);
    state_.last_call_was_status_read = true;
    state_.last_status_retrace_bit = retrace;
    return vga_.read_input_status(retrace, timeline::display_disabled(at));
}

// --- interrupts -------------------------------------------------------------------------------

void Pc::cli() {
    state_.interrupt_flag = false;
    bus_cycle(0);
}

void Pc::sti() {
    state_.interrupt_flag = true;
    bus_cycle(0);
}

// Input reaches the machine only at vertical retraces, so a loop waiting on a flag that the
// keyboard interrupt sets has nothing to wait for before the next one.
void Pc::idle() {
    if (bus_cycle(0) || keyboard_.irq_pending()) return;
    time_->sleep_until(timeline::retrace_start(state_.retraces + 1));
    sync();
    deliver_interrupts();
}

// --- DOS and BIOS -----------------------------------------------------------------------------

InterruptHandler Pc::dos_get_vector(std::uint8_t vector) {
    bus_cycle(kServiceCostDots);
    return state_.vectors[vector];
}

void Pc::dos_set_vector(std::uint8_t vector, InterruptHandler entry) {
    bus_cycle(kServiceCostDots);
    state_.vectors[vector] = entry != nullptr ? entry : &ignore_interrupt;
}

void Pc::bios_set_video_mode(std::uint8_t mode) {
    bus_cycle(kServiceCostDots);
    vga_.set_mode(mode);
}

std::uint16_t Pc::mouse_reset() {
    bus_cycle(kServiceCostDots);
    return 0;  // no mouse driver is installed on this machine
}

// --- clocks and output ------------------------------------------------------------------------

std::uint32_t Pc::bios_ticks() {
    bus_cycle(kPortCostDots);
    return static_cast<std::uint32_t>(
        scale_exactly<kPitInputHz, kBiosTickDivisor * timeline::kDotClockHz>(time_->now()));
}

std::uint32_t Pc::clock_ms() {
    const auto ticks = static_cast<std::uint64_t>(bios_ticks());
    return static_cast<std::uint32_t>(ticks * kBiosTickDivisor * 1000 / kPitInputHz);
}

std::int64_t Pc::calendar_seconds() {
    bus_cycle(kServiceCostDots);
    return state_.calendar_base + static_cast<std::int64_t>(time_->now() / timeline::kDotClockHz);
}

void Pc::set_calendar_base(std::int64_t seconds_at_power_on) {
    state_.calendar_base = seconds_at_power_on;
}

void Pc::print(std::string_view text) {
    bus_cycle(kServiceCostDots);
    if (output_sink_) {
        output_sink_(text);
    } else {
        std::fwrite(text.data(), 1, text.size(), stdout);
    }
}

// --- for tools and tests ----------------------------------------------------------------------

void Pc::run_to_next_retrace() {
    state_.last_call_was_status_read = false;
    time_->sleep_until(timeline::retrace_start(state_.retraces + 1));
    sync();
}

// --- saved states -----------------------------------------------------------------------------

PcState Pc::save_state() const {
    return {state_, time_->now(), vga_.save_state(), speaker_.save_state(), keyboard_.save_state()};
}

void Pc::save_state(PcState& into) const {
    static_cast<MachineState&>(into) = state_;
    into.now_dots = time_->now();
    into.vga = vga_.save_state();
    into.speaker = speaker_.save_state();
    into.keyboard = keyboard_.save_state();
}

std::optional<std::string> Pc::check_own_state(const PcState& state) {
    if (auto refused = refused_field(state, kMachineFields)) return refused;
    // The machine is always caught up with its clock between two calls.
    if (timeline::retraces_begun_by(state.now_dots) != state.retraces) {
        return "the time is not that of retrace " + std::to_string(state.retraces);
    }
    return std::nullopt;
}

std::optional<std::string> Pc::check_state(const PcState& state) {
    if (auto refused = check_own_state(state)) return refused;
    if (auto refused = Vga::check_state(state.vga)) return refused;
    if (auto refused = PitSpeaker::check_state(state.speaker)) return refused;
    return KeyboardController::check_state(state.keyboard);
}

void Pc::restore_state(const PcState& state) {
    restore_machine(state);
    vga_.restore_state(state.vga);
    speaker_.restore_state(state.speaker);
    keyboard_.restore_state(state.keyboard);
}

void Pc::save_state_but_video_memory(PcState& into) const {
    static_cast<MachineState&>(into) = state_;
    into.now_dots = time_->now();
    vga_.save_state_but_memory(into.vga);
    into.speaker = speaker_.save_state();
    into.keyboard = keyboard_.save_state();
}

void Pc::restore_state_but_video_memory(const PcState& state) {
    restore_machine(state);
    vga_.restore_state_but_memory(state.vga);
    speaker_.restore_state(state.speaker);
    keyboard_.restore_state(state.keyboard);
}

void Pc::restore_machine(const PcState& state) {
    state_ = state;
    time_->set_now(state.now_dots);
    next_retrace_at_ = timeline::retrace_start(state_.retraces + 1);
}

}  // namespace platform
