// Video memory kept page by page, for the snapshots of a machine taken at every frame: a page once
// kept never changes, so snapshots share the pages neither wrote, and the same page in two of them
// means the same bytes. The holders are counted by hand (no atomics): the machine and its
// snapshots live on one thread, and a snapshot's table is updated at every pass.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/vga.h"

namespace host {

class VideoPages {
  public:
    using Id = std::uint32_t;  // 0 is no page
    using Table = std::array<Id, platform::Vga::kPages>;
    using Words = std::span<const platform::MemoryWord, platform::Vga::kPageAddresses>;

    VideoPages();
    // A new page with these bytes and one holder.
    Id keep(Words words);
    const platform::Vga::Page& page(Id id) const { return *pages_[id]; }
    // A holder of `id` lets go of it (nothing for no page).
    void release(Id id);
    // `to` becomes `from`, each page changed counted on both sides.
    void assign(Table& to, const Table& from);

  private:
    std::vector<std::unique_ptr<platform::Vga::Page>> pages_;
    std::vector<std::uint32_t> holders_;
    std::vector<Id> free_;
};

}  // namespace host
