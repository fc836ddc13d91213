// Quick-save slots kept in memory, for the tests that work the timeline by its host keys.
#pragma once

#include <map>
#include <optional>
#include <vector>

#include "host/timeline/timeline_host.h"

namespace host {

struct MemorySlots : SlotStore {
    void save(int slot, const std::vector<std::uint8_t>& state, const KeyLog* keys) override {
        slots[slot] = {state, keys != nullptr ? std::optional(*keys) : std::nullopt, std::nullopt};
    }
    std::optional<StoredSlot> load(int slot) override {
        const auto it = slots.find(slot);
        if (it == slots.end()) return std::nullopt;
        return it->second;
    }
    void restore(int slot, const std::optional<StoredSlot>& before) override {
        if (before) {
            slots[slot] = *before;
        } else {
            slots.erase(slot);
        }
    }
    std::map<int, StoredSlot> slots;
};

}  // namespace host
