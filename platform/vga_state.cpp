/*
 * Copies the adapter's video memory and registers out to a plain VgaState value and back. The two
 * functions mirror each other field by field, so a register added to only one of them is lost
 * across a save and restore. State derived from the registers is not stored: a restore ends by
 * decoding the memory paths again and resetting the change tracking.
 */
#include <cstring>

#include "platform/vga.h"

namespace platform {

// 65536 words of 4 bytes give 262144 bytes. Padding or another size would break the single memcpy
// used in each direction.
static_assert(sizeof(std::array<std::array<std::uint8_t, 4>, 65536>) == VgaState::kMemoryBytes,
              "the memory words are stored side by side");

VgaState Vga::save_state() const {
    VgaState state;
    state.mode = mode_;
    std::memcpy(state.memory.data(), memory_.data(), VgaState::kMemoryBytes);
    state.latches = latches_;
    state.sequencer = seq_;
    state.sequencer_index = seq_index_;
    state.graphics = gc_;
    state.graphics_index = gc_index_;
    state.crtc = crtc_;
    state.crtc_index = crtc_index_;
    state.attribute = attr_;
    state.attribute_index = attr_index_;
    // Kept because index and data share one port: a restore between the two writes must still take
    // the next byte as data.
    state.attribute_flipflop_data = attr_flipflop_data_;
    state.misc_output = misc_output_;
    state.dac = dac_;
    state.dac_write_index = dac_write_index_;
    state.dac_read_index = dac_read_index_;
    // A DAC entry passes through its port as three bytes, so a save partway through one has to
    // keep the position too.
    state.dac_write_component = static_cast<std::uint8_t>(dac_component_);
    state.dac_read_component = static_cast<std::uint8_t>(dac_read_component_);
    state.dac_pending = dac_pending_;
    state.dac_reading = dac_reading_;
    state.dac_pel_mask = dac_pel_mask_;
    state.latched_start = latched_start_;
    state.latched_panning = latched_panning_;
    return state;
}

void Vga::restore_state(const VgaState& state) {
    mode_ = state.mode;
    std::memcpy(memory_.data(), state.memory.data(), VgaState::kMemoryBytes);
    latches_ = state.latches;
    seq_ = state.sequencer;
    seq_index_ = state.sequencer_index;
    gc_ = state.graphics;
    gc_index_ = state.graphics_index;
    crtc_ = state.crtc;
    crtc_index_ = state.crtc_index;
    attr_ = state.attribute;
    attr_index_ = state.attribute_index;
    attr_flipflop_data_ = state.attribute_flipflop_data;
    misc_output_ = state.misc_output;
    dac_ = state.dac;
    dac_write_index_ = state.dac_write_index;
    dac_read_index_ = state.dac_read_index;
    dac_component_ = state.dac_write_component;
    dac_read_component_ = state.dac_read_component;
    dac_pending_ = state.dac_pending;
    dac_reading_ = state.dac_reading;
    dac_pel_mask_ = state.dac_pel_mask;
    latched_start_ = state.latched_start;
    latched_panning_ = state.latched_panning;

    // Everything derived from the registers is worked out again.
    decode_memory_paths();
    display_changed_ = true;
    colours_changed_ = true;
    // With the low end above the high end, the written range starts out empty.
    written_ = false;
    written_low_ = 0xFFFF;
    written_high_ = 0;
}

}  // namespace platform
