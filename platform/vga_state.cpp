/*
 * Moves the card's state in and out as a VgaState, either whole or with video memory left out and
 * put back page by page. Both register restores end in after_state_restored, which rebuilds what
 * derives from the registers. Each restore also sets display_changed_, so the next
 * compose_if_changed draws.
 */
#include "platform/vga.h"

namespace platform {

std::optional<std::string> Vga::check_state(const VgaState& state) {
    if (state.memory.size() != VgaState::kAddresses) return "video memory is not 256 KiB";
    return refused_field(state, kVgaFields);
}

void Vga::restore_state(const VgaState& state) {
    state_ = state;
    written_pages_.set();
    after_state_restored();
}

void Vga::save_state_but_memory(VgaState& into) const {
    for_each_field(kVgaFields, [&](const auto& field) {
        if constexpr (!std::is_same_v<typename std::decay_t<decltype(field)>::Type,
                                      decltype(VgaState::memory)>) {
            into.*field.member = state_.*field.member;
        }
    });
}

// A state taken every frame mostly has the colours it had: the colour table is kept then.
void Vga::restore_state_but_memory(const VgaState& state) {
    // Compared before the loop below overwrites the old colours in state_.
    const bool same_colours = state.dac == state_.dac && state.attribute == state_.attribute &&
                              state.dac_pel_mask == state_.dac_pel_mask;
    const bool colours_were_changed = colours_changed_;
    for_each_field(kVgaFields, [&](const auto& field) {
        if constexpr (!std::is_same_v<typename std::decay_t<decltype(field)>::Type,
                                      decltype(VgaState::memory)>) {
            state_.*field.member = state.*field.member;
        }
    });
    after_state_restored();
    // Must follow after_state_restored, which sets the flag to true. A table already stale stays
    // stale even when the colours match.
    colours_changed_ = colours_were_changed || !same_colours;
}

void Vga::restore_page(std::size_t n, const Page& words) {
    std::copy(words.begin(), words.end(), state_.memory.begin() + n * kPageAddresses);
    // Registers are untouched, so no decoding is needed.
    written_pages_.set(n);
    display_changed_ = true;
}

// Everything derived from the registers is worked out again.
void Vga::after_state_restored() {
    decode_memory_paths();
    display_changed_ = true;
    colours_changed_ = true;
    written_ = false;
    // Low above high marks an empty written range.
    written_low_ = 0xFFFF;
    written_high_ = 0;
}

}  // namespace platform
